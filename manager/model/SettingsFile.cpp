/*
 * Maps ManagerSettings to and from a CProfileFile and keeps that file on disk. ReadSettings fills
 * every field it reads from the file or from a fallback when the key is missing, and WriteSettings
 * sets the values into a file first loaded from disk. CSettingsFile ties both to one path: Load
 * writes the built-in default file when the path cannot be read, Save rewrites all values, and
 * SaveValue rewrites a single key. The cloud code is stored sealed by CCodeProtection and unsealed
 * when read.
 */
#include "manager/model/SettingsFile.h"

#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/BinResource.h"
#include "common/StartupUtils.h"
#include "manager/model/FieldText.h"
#include "manager/model/SettingsEncodings.h"
#include "manager/model/SystemLanguage.h"

namespace talvo {
namespace {

// Fallback for LOG/PATH; MapLogFolder turns it into "<data folder>LOG" when reading.
constexpr const char* kDefaultLogPath = "C:\\LOG";

// A flag is any non-zero number; texts pass through FitToCapacity with the capacity of their
// field.
class SettingsReader {
public:
    explicit SettingsReader(const CProfileFile& file) : m_file(file) {}
    bool Flag(const char* section, const char* key, bool fallback) const {
        return m_file.GetInt(section, key, fallback ? 1 : 0) != 0;
    }
    int Number(const char* section, const char* key, int fallback) const {
        return m_file.GetInt(section, key, fallback);
    }
    std::string Text(const char* section, const char* key, std::size_t capacity, const char* fallback = "") const {
        return FitToCapacity(m_file.GetString(section, key, fallback), capacity);
    }

private:
    const CProfileFile& m_file;
};

// The setter is called before m_ok is tested in each &&, so one failed write never skips the
// writes after it; Ok() reports whether any of them failed.
class SettingsWriter {
public:
    explicit SettingsWriter(CProfileFile& file) : m_file(file) {}
    void Flag(const char* section, const char* key, bool value) {
        m_ok = m_file.SetInt(section, key, value ? 1 : 0) && m_ok;
    }
    void Number(const char* section, const char* key, int value) { m_ok = m_file.SetInt(section, key, value) && m_ok; }
    void Text(const char* section, const char* key, const std::string& value) {
        m_ok = m_file.SetString(section, key, value) && m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    CProfileFile& m_file;
    bool m_ok = true;
};

} // namespace

// "/data/" and "manager" give "/data/manager.ini".
std::string MakeSettingsPath(const std::string& dataFolder, const std::string& exeName) {
    return dataFolder + exeName + ".ini";
}

void ReadSettings(const CProfileFile& file, const std::string& dataFolder, const CCodeProtection& protection,
                  ManagerSettings& out) {
    const SettingsReader r(file);
    // Starts from the defaults so no value from an earlier call survives.
    out = ManagerSettings();
    out.language = ResolveLanguage(r.Text("DEFAULT", "LANGUAGE", kLanguageCapacity));

    out.openFile = r.Text("DEFAULT", "OPENFILE", kPathCapacity);
    out.appStartup = r.Flag("DEFAULT", "APP_STARTUP", false);
    out.trayStartup = r.Flag("DEFAULT", "TRAY_STARTUP", false);
    out.errorPopup = r.Flag("DEFAULT", "ERROR_POPUP", false);
    out.eventPopup = r.Flag("DEFAULT", "EVENT_POPUP", false);

    out.errorPad = r.Flag("ERROR", "PAD", true);
    out.errorProj = r.Flag("ERROR", "PROJ", false);
    out.errorAmp = r.Flag("ERROR", "AMP", true);
    out.errorMem = r.Flag("ERROR", "MEM", false);

    out.logUsed = r.Flag("LOG", "USED", false);
    out.logPath = MapLogFolder(r.Text("LOG", "PATH", kPathCapacity, kDefaultLogPath), dataFolder);
    out.logAppInfo = r.Flag("LOG", "APP_INFO", true);
    out.logConnInfo = r.Flag("LOG", "CONN_INFO", true);
    out.logErrorInfo = r.Flag("LOG", "ERROR_INFO", true);
    out.logSystemInfo = r.Flag("LOG", "SYSTEM_INFO", true);
    out.logPcInfo = r.Flag("LOG", "PC_INFO", true);
    out.logProjInfo = r.Flag("LOG", "PROJ_INFO", true);
    out.logMotorInfo = r.Flag("LOG", "MOTOR_INFO", true);

    out.cloudHost = r.Text("CLOUD", "HOST", kCloudCapacity);
    // Read without a capacity cut, so a sealed value stays whole until it is unsealed; the cut is
    // applied to the plain result.
    const std::string storedCode = file.GetString("CLOUD", "CODE");
    std::string plainCode;
    // A code that does not unseal is a plain one (the built-in default, older files); the
    // next full save writes it sealed.
    out.cloudCode = FitToCapacity(protection.Unprotect(storedCode, plainCode) ? plainCode : storedCode, kCloudCapacity);
    out.cloudCaFile = r.Text("CLOUD", "CAFILE", kPathCapacity);

    out.shutdownUsed = r.Flag("SHUTDOWN", "USED", false);
    // Read without capacity; unreadable or missing pieces become 0 for that day.
    out.dayOfWeek = ReadDayOfWeek(file.GetString("SHUTDOWN", "DAYOFWEEK"));
    out.shutdownTime = r.Text("SHUTDOWN", "TIME", kShutdownTimeCapacity);
    out.shutdownTerm = r.Number("SHUTDOWN", "TERM", 60);

    out.notifyErrors = r.Flag("ALERTS", "NOTIFY_ERROR", true);
    out.notifyEvents = r.Flag("ALERTS", "NOTIFY_EVENT", false);
    out.soundUsed = r.Flag("ALERTS", "SOUND", true);
    out.soundRepeat = r.Number("ALERTS", "SOUND_REPEAT", 5);
    out.quietUsed = r.Flag("ALERTS", "QUIET_USED", false);
    out.quietDays = ReadDayOfWeek(file.GetString("ALERTS", "QUIET_DAYOFWEEK"));
    out.quietTime = r.Text("ALERTS", "QUIET_TIME", kShutdownTimeCapacity, kDefaultQuietTime);

    out.listShowSystem = r.Flag("LISTSHOW", "SYSTEM", true);
    out.listShowPc = r.Flag("LISTSHOW", "PC", true);
    out.listShowProj = r.Flag("LISTSHOW", "PROJ", true);
    out.listShowMotor1 = r.Flag("LISTSHOW", "MOTOR1", true);
    out.listShowMotor2 = r.Flag("LISTSHOW", "MOTOR2", true);
    out.listShowError = r.Flag("LISTSHOW", "ERROR", true);
    out.listShowInfor = r.Flag("LISTSHOW", "INFOR", true);
}

bool WriteSettings(CProfileFile& file, const ManagerSettings& in, const CCodeProtection& protection) {
    SettingsWriter w(file);
    w.Flag("DEFAULT", "APP_STARTUP", in.appStartup);
    w.Flag("DEFAULT", "TRAY_STARTUP", in.trayStartup);
    w.Flag("DEFAULT", "ERROR_POPUP", in.errorPopup);
    w.Flag("DEFAULT", "EVENT_POPUP", in.eventPopup);

    w.Flag("ERROR", "PAD", in.errorPad);
    w.Flag("ERROR", "PROJ", in.errorProj);
    w.Flag("ERROR", "AMP", in.errorAmp);
    w.Flag("ERROR", "MEM", in.errorMem);

    w.Flag("LOG", "USED", in.logUsed);
    w.Text("LOG", "PATH", in.logPath);
    w.Flag("LOG", "APP_INFO", in.logAppInfo);
    w.Flag("LOG", "CONN_INFO", in.logConnInfo);
    w.Flag("LOG", "ERROR_INFO", in.logErrorInfo);
    w.Flag("LOG", "SYSTEM_INFO", in.logSystemInfo);
    w.Flag("LOG", "PC_INFO", in.logPcInfo);
    w.Flag("LOG", "PROJ_INFO", in.logProjInfo);
    w.Flag("LOG", "MOTOR_INFO", in.logMotorInfo);

    w.Flag("SHUTDOWN", "USED", in.shutdownUsed);
    w.Text("SHUTDOWN", "DAYOFWEEK", FormatDayOfWeek(in.dayOfWeek));
    w.Text("SHUTDOWN", "TIME", in.shutdownTime);
    w.Number("SHUTDOWN", "TERM", in.shutdownTerm);

    // The alerts' section appears once it holds something other than the defaults, so a file
    // that never used them keeps exactly the sections it had.
    const ManagerSettings defaults;
    // Compared against a default-constructed struct, so changing a default in ManagerSettings
    // changes when the section first appears.
    const bool alertsSet = in.notifyErrors != defaults.notifyErrors || in.notifyEvents != defaults.notifyEvents ||
                           in.soundUsed != defaults.soundUsed || in.soundRepeat != defaults.soundRepeat ||
                           in.quietUsed != defaults.quietUsed || in.quietDays != defaults.quietDays ||
                           in.quietTime != defaults.quietTime;
    // An existing ALERTS section is always rewritten, so values set back to the defaults are
    // stored rather than left at their old ones.
    if (alertsSet || file.HasSection("ALERTS")) {
        w.Flag("ALERTS", "NOTIFY_ERROR", in.notifyErrors);
        w.Flag("ALERTS", "NOTIFY_EVENT", in.notifyEvents);
        w.Flag("ALERTS", "SOUND", in.soundUsed);
        w.Number("ALERTS", "SOUND_REPEAT", in.soundRepeat);
        w.Flag("ALERTS", "QUIET_USED", in.quietUsed);
        w.Text("ALERTS", "QUIET_DAYOFWEEK", FormatDayOfWeek(in.quietDays));
        w.Text("ALERTS", "QUIET_TIME", in.quietTime);
    }

    w.Flag("LISTSHOW", "SYSTEM", in.listShowSystem);
    w.Flag("LISTSHOW", "PC", in.listShowPc);
    w.Flag("LISTSHOW", "PROJ", in.listShowProj);
    w.Flag("LISTSHOW", "MOTOR1", in.listShowMotor1);
    w.Flag("LISTSHOW", "MOTOR2", in.listShowMotor2);
    w.Flag("LISTSHOW", "ERROR", in.listShowError);
    w.Flag("LISTSHOW", "INFOR", in.listShowInfor);

    w.Text("DEFAULT", "LANGUAGE", in.language);
    w.Text("DEFAULT", "OPENFILE", in.openFile);

    w.Text("CLOUD", "HOST", in.cloudHost);
    // An empty code is written empty, not sealed, and reads back through the plain-code path as
    // empty.
    if (in.cloudCode.empty()) {
        w.Text("CLOUD", "CODE", std::string());
    } else if (std::string sealed; protection.Protect(in.cloudCode, sealed)) {
        w.Text("CLOUD", "CODE", sealed);
    } else {
        Trace("settings: the machine key is not available; CLOUD/CODE keeps its stored value\n");
        // Keeps the key's place in the order when it is missing; an existing value stays as it is.
        if (!file.HasKey("CLOUD", "CODE")) w.Text("CLOUD", "CODE", std::string());
    }
    // False when any single key could not be set, even though the others were.
    return w.Ok();
}

CSettingsFile::CSettingsFile(std::string path, std::string dataFolder, std::string machineKeyPath)
    : m_path(std::move(path)), m_dataFolder(std::move(dataFolder)), m_protection(std::move(machineKeyPath)) {}

bool CSettingsFile::EnsureFileExists() const {
    // Any failure of access, not only a missing file, leads to writing the built-in default file
    // over the path; with no such resource the result is false.
    if (::access(m_path.c_str(), R_OK) == 0) return true;
    const BinResource* resource = FindBinResource(kDefaultSettingsResourceId);
    return resource && WriteFileAtomically(m_path, resource->data, resource->size);
}

bool CSettingsFile::Load(ManagerSettings& out) const {
    CProfileFile file;
    const bool read = EnsureFileExists() && file.Load(m_path);
    // Even when reading fails every field still takes its fallback, because ReadSettings runs on
    // an emptied file; the false return only tells the caller the file was not used.
    if (!read) file.Clear();
    ReadSettings(file, m_dataFolder, m_protection, out);
    return read;
}

bool CSettingsFile::Save(const ManagerSettings& in) const {
    CProfileFile file;
    // The load result is not checked; the save goes ahead either way.
    file.Load(m_path);
    const bool stored = WriteSettings(file, in, m_protection);
    // file.Save runs before stored is tested, so a failed key write still leaves the other keys
    // saved.
    return file.Save(m_path) && stored;
}

bool CSettingsFile::SaveValue(const char* section, const char* key, const std::string& value) const {
    CProfileFile file;
    const bool loaded = file.Load(m_path);
    // OPENFILE is written after every edit of the project; a value already in the file
    // needs no new file.
    if (std::string stored; loaded && file.GetString(section, key, stored) && stored == value) return true;
    // Only a changed value, or a file that did not load, leads to a write.
    return file.SetString(section, key, value) && file.Save(m_path);
}

// Seals a plain code left in the file: NothingToSeal when there is no file, no code or the code
// already unseals, NoKey when sealing is impossible, NotWritten when the file could not be saved.
CSettingsFile::CodeSealing CSettingsFile::SealPlainCode() const {
    CProfileFile file;
    std::string stored;
    if (!file.Load(m_path) || !file.GetString("CLOUD", "CODE", stored) || stored.empty())
        return CodeSealing::NothingToSeal;
    if (std::string plain; m_protection.Unprotect(stored, plain)) return CodeSealing::NothingToSeal;
    // Sealed as the full save would take it: cut to what the settings hold.
    std::string sealed;
    // Cut to kCloudCapacity first, as ReadSettings does, so the sealed value unseals to the same
    // code Load produces.
    if (!m_protection.Protect(FitToCapacity(stored, kCloudCapacity), sealed)) return CodeSealing::NoKey;
    if (!file.SetString("CLOUD", "CODE", sealed) || !file.Save(m_path)) return CodeSealing::NotWritten;
    return CodeSealing::Sealed;
}

// Single-key save through SaveValue, which skips the write when OPENFILE already holds the path.
bool CSettingsFile::SaveOpenFile(const std::string& openFile) const {
    return SaveValue("DEFAULT", "OPENFILE", openFile);
}

bool CSettingsFile::SaveLanguage(const std::string& language) const {
    return SaveValue("DEFAULT", "LANGUAGE", language);
}

} // namespace talvo
