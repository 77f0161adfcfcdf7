/*
 * Tests how CData loads and saves the manager's INI settings file, and how SettingsEncodings reads
 * and formats day flags, shutdown windows and log folders. Each test builds a Fixture whose
 * private folder holds the settings file and the machine key. The test writes raw text with
 * WriteSettings, calls LoadSettings, SaveSettings or a single-key save, and then compares settings
 * fields or the file's exact bytes. Locale tests set LC_ALL, LANG and LC_MESSAGES through
 * ScopedEnv. The access-code tests check that the CLOUD CODE value is sealed with the machine key
 * on a full save and unsealed on load.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ProfileFile.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/model/Data.h"
#include "manager/model/SettingsEncodings.h"
#include "manager/model/SettingsFile.h"

using namespace talvo;

namespace {

// A private data folder with the manager's document data in it.
struct Fixture {
    // Members are initialised in declaration order, so dir must come first: dataFolder and keyPath
    // are built from its path, and data is built from both. The settings file is dataFolder plus
    // Talvomon.ini, the same name WriteSettings writes.
    TempFolder dir;
    std::string dataFolder = dir.path() + "/";
    std::string keyPath = dir.file("machine.key");
    CData data{dataFolder, "Talvomon", keyPath};

    std::string SettingsText() const { return TempFolder::read(data.SettingsPath()); }
    void WriteSettings(const std::string& text) const { dir.write("Talvomon.ini", text); }
};

std::string BuiltInFile() {
    return TempFolder::read(TALVO_DEFAULT_SETTINGS_FILE);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Remembers whether the variable existed and its old value, so the destructor can put it back
    // or unset it. Only the name pointer is kept, so the name must outlive the object, as the
    // string literals passed here do.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST(SettingsFile, FirstStartCreatesTheFileFromTheBuiltInDefault) {
    ScopedEnv lang("LC_ALL", "en_US.UTF-8");
    Fixture f;
    EXPECT_EQ(f.data.SettingsPath(), f.dataFolder + "Talvomon.ini");
    EXPECT_TRUE(f.data.LoadSettings());
    EXPECT_EQ(f.SettingsText(), BuiltInFile()) << "the built-in bytes are written unchanged";
    EXPECT_NE(BuiltInFile().find("LANGUAGE        =\r\n"), std::string::npos) << "CR LF, blanks before '='";
    const ManagerSettings& s = f.data.settings;
    EXPECT_EQ(s.language, "English");
    EXPECT_TRUE(s.errorMem) << "the built-in file says MEM=1";
    EXPECT_TRUE(s.errorPad);
    EXPECT_FALSE(s.errorProj);
    EXPECT_EQ(s.logPath, f.dataFolder + "LOG") << "C:\\LOG maps to the data folder";
    EXPECT_EQ(s.cloudHost, "");
    EXPECT_EQ(s.shutdownTerm, 60);
    EXPECT_EQ(s.dayOfWeek, (std::array<uint8_t, 7>{}));
    EXPECT_TRUE(s.listShowInfor);
    CProfileFile file;
    ASSERT_TRUE(file.Load(f.data.SettingsPath()));
    // The file keeps the empty LANGUAGE, while settings.language holds English resolved from
    // LC_ALL.
    EXPECT_EQ(file.GetString("DEFAULT", "LANGUAGE", "x"), "") << "the resolved language is not written back";
}

TEST(SettingsFile, AnEmptyLanguageFollowsTheSystemLocale) {
    struct Row {
        const char* what;
        const char* lcAll;
        const char* lang;
        std::string stored;
        std::string expected;
    };
    const Row rows[] = {
        {"a Korean locale", "ko_KR.UTF-8", "", "", "Korean"},
        {"the bare language code", "ko", "", "", "Korean"},
        {"LANG when LC_ALL is empty", "", "ko_KR.eucKR", "", "Korean"},
        {"an English locale", "en_GB.UTF-8", "ko_KR.UTF-8", "", "English"},
        {"the C locale", "C", "", "", "English"},
        {"a language starting with ko but not Korean", "kok_IN", "", "", "English"},
        {"a stored language wins", "ko_KR.UTF-8", "", "English", "English"},
    };
    // LC_MESSAGES is emptied in every row so that only LC_ALL and LANG decide, and LANG counts
    // only when LC_ALL is empty. The language part must be exactly ko, so kok_IN gives English,
    // and a stored LANGUAGE overrides the locale.
    for (const Row& row : rows) {
        ScopedEnv all("LC_ALL", row.lcAll);
        ScopedEnv messages("LC_MESSAGES", "");
        ScopedEnv lang("LANG", row.lang);
        Fixture f;
        f.WriteSettings("[DEFAULT]\nLANGUAGE=" + row.stored + "\n");
        f.data.LoadSettings();
        EXPECT_EQ(f.data.settings.language, row.expected) << row.what;
    }
}

TEST(SettingsFile, MissingKeysTakeTheProgramDefaults) {
    Fixture f;
    f.WriteSettings("; only a comment\n[OTHER]\nX=1\n");
    EXPECT_TRUE(f.data.LoadSettings());
    const ManagerSettings& s = f.data.settings;
    EXPECT_FALSE(s.errorMem) << "without the key MEM is off, unlike in the built-in file";
    EXPECT_TRUE(s.errorPad);
    EXPECT_TRUE(s.errorAmp);
    EXPECT_FALSE(s.logUsed);
    EXPECT_TRUE(s.logMotorInfo);
    // With no PATH key, the log folder is derived from the data folder, the same result the
    // built-in C:\LOG gives.
    EXPECT_EQ(s.logPath, f.dataFolder + "LOG");
    EXPECT_EQ(s.shutdownTerm, 60);
    EXPECT_EQ(s.shutdownTime, "");
    EXPECT_TRUE(s.listShowSystem);
    EXPECT_EQ(f.SettingsText(), "; only a comment\n[OTHER]\nX=1\n") << "an existing file is not replaced";
}

TEST(SettingsFile, ValuesAreReadWithThePlatformsNumberRules) {
    Fixture f;
    // Worked values: APP_STARTUP=2 is on because any non-zero number is, and TRAY_STARTUP=abc and
    // TERM=x read as 0. Blanks around key and value are trimmed, MEM=-1 counts as on, and the
    // 40-character TIME is cut to 31.
    f.WriteSettings("[DEFAULT]\nAPP_STARTUP=2\nTRAY_STARTUP=abc\nERROR_POPUP = 1 \nOPENFILE=/home/op/plan.xml\n"
                    "[ERROR]\nPAD=0\nMEM=-1\n[LOG]\nPATH=/var/log/talvo\n[SHUTDOWN]\nUSED=1\nTERM=x\nTIME=" +
                    std::string(40, '1') + "\n[LISTSHOW]\nPC=0\n");
    f.data.LoadSettings();
    const ManagerSettings& s = f.data.settings;
    EXPECT_TRUE(s.appStartup) << "any non-zero value means on";
    EXPECT_FALSE(s.trayStartup) << "a malformed number reads as 0";
    EXPECT_TRUE(s.errorPopup);
    EXPECT_EQ(s.openFile, "/home/op/plan.xml");
    EXPECT_FALSE(s.errorPad);
    EXPECT_TRUE(s.errorMem);
    EXPECT_EQ(s.logPath, "/var/log/talvo");
    EXPECT_TRUE(s.shutdownUsed);
    EXPECT_EQ(s.shutdownTerm, 0);
    EXPECT_EQ(s.shutdownTime, std::string(31, '1')) << "TIME holds at most 31 code units";
    EXPECT_FALSE(s.listShowPc);
}

TEST(SettingsEncodings, DayOfWeekIsReadPieceByPiece) {
    using Days = std::array<uint8_t, 7>;
    struct Row {
        const char* what;
        const char* text;
        Days days;
    };
    // Worked example for the low-8-bit row: 256 & 0xFF is 0, 257 gives 1 and -1 gives 255. Only
    // the leading digits of a piece count, so 2y is 2, while x or an empty piece is 0. Days
    // without a piece are 0.
    const Row rows[] = {
        {"blanks around the pieces are trimmed", "1, 0,1", {1, 0, 1, 0, 0, 0, 0}},
        {"seven flags", "0,1,1,1,1,1,0", {0, 1, 1, 1, 1, 1, 0}},
        {"pieces beyond the seventh are ignored", "1,1,1,1,1,1,1,1,1", {1, 1, 1, 1, 1, 1, 1}},
        {"only the low 8 bits are kept", "256,257,-1", {0, 1, 255, 0, 0, 0, 0}},
        {"leading digits count, others give 0", "x, 2y,,3", {0, 2, 0, 3, 0, 0, 0}},
        {"an empty text clears every day", "", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadDayOfWeek(row.text), row.days) << row.what;
    EXPECT_EQ(FormatDayOfWeek({1, 0, 1, 0, 0, 0, 255}), "1,0,1,0,0,0,255");
}

TEST(SettingsEncodings, ShutdownTimeSidesReadAsSecondsOrMinusOne) {
    struct Row {
        const char* what;
        const char* text;
        int start, end;
        bool hasEnd;
    };
    // Each side is hours:minutes:seconds turned into seconds, e.g. 19:30:15 is 19*3600+30*60+15 =
    // 70215, and a malformed side gives -1. hasEnd only says that a ~ was present, so "18::00 ~ "
    // has hasEnd true with both sides -1.
    const Row rows[] = {
        {"a start and an end", "18:00:00 ~ 19:30:15", 64800, 70215, true},
        {"blanks inside are trimmed", " 08 : 00 : 05~23:59:59 ", 28805, 86399, true},
        {"a start without an end", "18:00:00", 64800, -1, false},
        {"a start side of two numbers is malformed", "18:00 ~ 19:00:00", -1, 68400, true},
        {"letters make a side malformed", "18:00:00 ~ a:b:c", 64800, -1, true},
        {"a side of four numbers is malformed", "1:2:3:4 ~ 1:2:3", -1, 3723, true},
        {"an empty number is malformed", "18::00 ~ ", -1, -1, true},
        {"a number beyond any range is malformed", "99999999999:00:00", -1, -1, false},
        {"a negative number is malformed", "-1:00:00", -1, -1, false},
        {"an empty text has no start and no end", "", -1, -1, false},
    };
    for (const Row& row : rows) {
        const ShutdownWindow w = ReadShutdownTime(row.text);
        EXPECT_EQ(w.start, row.start) << row.what;
        EXPECT_EQ(w.end, row.end) << row.what;
        EXPECT_EQ(w.hasEnd, row.hasEnd) << row.what;
    }
    // Each part is padded to two digits, so 5 seconds formats as 00:00:05.
    EXPECT_EQ(FormatShutdownTime(64800, 86399), "18:00:00 ~ 23:59:59");
    EXPECT_EQ(FormatTimeOfDay(5), "00:00:05");
}

TEST(SettingsEncodings, OnlyWindowsDrivePathsMapToTheDataFolder) {
    struct Row {
        const char* what;
        const char* path;
        std::string mapped;
    };
    // A path that starts with a drive letter and a colon becomes the given data folder plus LOG,
    // whatever folder follows. Other paths, whether relative or empty, pass through unchanged.
    const Row rows[] = {
        {"the Windows default", "C:\\LOG", "/d/LOG"},
        {"another drive and folder", "d:/logs/day", "/d/LOG"},
        {"a bare drive", "E:", "/d/LOG"},
        {"a folder of this system", "/var/log/talvo", "/var/log/talvo"},
        {"a relative folder", "logs", "logs"},
        {"no folder", "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MapLogFolder(row.path, "/d/"), row.mapped) << row.what;
}

TEST(SettingsFile, TheFirstFullSaveAppendsShutdownAndListShowAfterCloud) {
    // Under the C locale the full save writes the resolved language, English, unlike the first
    // load. SHUTDOWN and LISTSHOW follow CLOUD with no blank line between them. Every line end is
    // CR LF because the file was first created from the built-in bytes.
    ScopedEnv lang("LC_ALL", "C");
    Fixture f;
    f.data.LoadSettings();
    EXPECT_TRUE(f.data.SaveSettings());
    std::string expected =
        "[DEFAULT]\nLANGUAGE=English\nOPENFILE=\nAPP_STARTUP=0\nTRAY_STARTUP=0\nERROR_POPUP=0\nEVENT_POPUP=0\n\n"
        "[ERROR]\nPAD=1\nPROJ=0\nAMP=1\nMEM=1\n\n"
        "[LOG]\nUSED=0\nPATH=" +
        f.dataFolder +
        "LOG\nAPP_INFO=1\nCONN_INFO=1\nERROR_INFO=1\nSYSTEM_INFO=1\nPC_INFO=1\n"
        "PROJ_INFO=1\nMOTOR_INFO=1\n\n"
        "[CLOUD]\nHOST=\nCODE=\n"
        "[SHUTDOWN]\nUSED=0\nDAYOFWEEK=0,0,0,0,0,0,0\nTIME=\nTERM=60\n"
        "[LISTSHOW]\nSYSTEM=1\nPC=1\nPROJ=1\nMOTOR1=1\nMOTOR2=1\nERROR=1\nINFOR=1\n";
    std::string crlf;
    for (char c : expected)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(f.SettingsText(), crlf) << "the file keeps its CR LF line ends";
}

TEST(SettingsFile, SavingKeepsUnknownKeysSectionsCommentsAndGarbageLines) {
    Fixture f;
    // The line mixes control bytes, invalid UTF-8 and a stray [ and =; the explicit length keeps
    // only the first 28 bytes of the literal.
    const std::string garbage = std::string("\x01\x02\xFF\xFE garbage [ without = sense", 28);
    f.WriteSettings("; kept comment\n[DEFAULT]\nFOO=bar\nAPP_STARTUP=0\n" + garbage +
                    "\n[EXTRA]\nX=1\n[ERROR]\nMEM=1\nthis line is nonsense\n");
    f.data.LoadSettings();
    EXPECT_TRUE(f.data.settings.errorMem);
    f.data.settings.appStartup = true;
    f.data.settings.dayOfWeek = {1, 0, 1, 0, 0, 0, 0};
    f.data.settings.shutdownTime = FormatShutdownTime(64800, 68400);
    ASSERT_TRUE(f.data.SaveSettings());
    const std::string text = f.SettingsText();
    for (const std::string& kept :
         {std::string("; kept comment\n"), std::string("FOO=bar\n"), garbage, std::string("[EXTRA]\nX=1\n"),
          std::string("this line is nonsense\n"), std::string("APP_STARTUP=1\n"),
          std::string("DAYOFWEEK=1,0,1,0,0,0,0\n"), std::string("TIME=18:00:00 ~ 19:00:00\n")})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;

    // Loading the saved text in a fresh fixture shows that the changed fields were written in a
    // form LoadSettings reads back to the same values.
    Fixture again;
    again.WriteSettings(text);
    again.data.LoadSettings();
    EXPECT_EQ(again.data.settings.dayOfWeek, f.data.settings.dayOfWeek);
    EXPECT_EQ(again.data.settings.shutdownTime, f.data.settings.shutdownTime);
    EXPECT_TRUE(again.data.settings.appStartup);
}

TEST(SettingsFile, SingleKeyWritesChangeOnlyTheirLine) {
    Fixture f;
    // The file has blanks before = and CR LF ends. A single-key write rewrites only its own line
    // as KEY=value and keeps CR LF. It also leaves APP_STARTUP at 1 although the field was changed
    // to false.
    f.WriteSettings("[DEFAULT]\r\nLANGUAGE   =\r\nOPENFILE   =/old.xml\r\nAPP_STARTUP=1\r\n");
    f.data.LoadSettings();
    f.data.settings.openFile = "/home/op/\xED\x95\x9C plan.xml";
    f.data.settings.appStartup = false; // not written by a single-key write
    ASSERT_TRUE(f.data.SaveOpenFileSetting());
    f.data.settings.language = "Korean";
    ASSERT_TRUE(f.data.SaveLanguageSetting());
    EXPECT_EQ(f.SettingsText(),
              "[DEFAULT]\r\nLANGUAGE=Korean\r\nOPENFILE=/home/op/\xED\x95\x9C plan.xml\r\nAPP_STARTUP=1\r\n");
    f.data.settings.openFile.clear();
    ASSERT_TRUE(f.data.SaveOpenFileSetting());
    EXPECT_EQ(f.SettingsText(), "[DEFAULT]\r\nLANGUAGE=Korean\r\nOPENFILE=\r\nAPP_STARTUP=1\r\n")
        << "an emptied OPENFILE keeps its key";
    ::chmod(f.data.SettingsPath().c_str(), 0640);
    ASSERT_TRUE(f.data.SaveOpenFileSetting());
    struct stat st {};
    ASSERT_EQ(::stat(f.data.SettingsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "writing the value the file already holds leaves the file alone";
    // A newline would split the value across lines, so the save returns false.
    f.data.settings.openFile = "/a\nb.xml";
    EXPECT_FALSE(f.data.SaveOpenFileSetting()) << "a value the format cannot hold is refused";
}

TEST(SettingsFile, ASettingsFileThatCannotBeHadLeavesEveryDefault) {
    Fixture f;
    // A directory at the settings path can be neither read nor replaced, so load and save both
    // fail and every field keeps its default.
    std::filesystem::create_directories(f.data.SettingsPath());
    EXPECT_FALSE(f.data.LoadSettings());
    EXPECT_FALSE(f.data.settings.errorMem);
    EXPECT_EQ(f.data.settings.shutdownTerm, 60);
    EXPECT_FALSE(f.data.SaveSettings());
    EXPECT_TRUE(std::filesystem::is_directory(f.data.SettingsPath()));

    TempFolder dir;
    const std::string blocker = dir.write("file", "x");
    // The data folder lies under a regular file, so it cannot be created.
    CData nowhere(blocker + "/", "Talvomon", dir.file("machine.key"));
    EXPECT_FALSE(nowhere.LoadSettings()) << "an unwritable data folder";
    EXPECT_TRUE(nowhere.settings.errorPad);
}

TEST(SettingsFile, TheAccessCodeIsStoredSealedAndReadBackPlain) {
    // The test runs with the /debug command line and captures stderr throughout, so the last check
    // shows that the code reached no trace output.
    SetCommandLine(std::vector<std::string>{"/debug"});
    testing::internal::CaptureStderr();
    Fixture f;
    f.data.LoadSettings();
    f.data.settings.cloudHost = "talvo.example/shared";
    f.data.settings.cloudCode = "s3cret-code";
    ASSERT_TRUE(f.data.SaveSettings());
    const std::string text = f.SettingsText();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << "the code is never in the file in clear";
    CProfileFile file;
    ASSERT_TRUE(file.Load(f.data.SettingsPath()));
    const std::string sealed = file.GetString("CLOUD", "CODE");
    EXPECT_GT(sealed.size(), 40u);

    struct stat st {};
    ASSERT_EQ(::stat(f.keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the machine key is readable by its owner only";
    // The first save created the key file with 32 bytes and mode 0600.
    EXPECT_EQ(st.st_size, 32);

    CData reader(f.dataFolder, "Talvomon", f.keyPath);
    reader.LoadSettings();
    EXPECT_EQ(reader.settings.cloudCode, "s3cret-code");
    EXPECT_EQ(reader.settings.cloudHost, "talvo.example/shared");
    ASSERT_TRUE(reader.SaveSettings());
    ASSERT_TRUE(file.Load(f.data.SettingsPath()));
    EXPECT_NE(file.GetString("CLOUD", "CODE"), sealed) << "every save seals with a new nonce";

    // A different key path means a different key, so unsealing fails and the sealed text itself is
    // read as a plain code.
    CData otherMachine(f.dataFolder, "Talvomon", f.dir.file("other.key"));
    otherMachine.LoadSettings();
    EXPECT_EQ(otherMachine.settings.cloudCode, file.GetString("CLOUD", "CODE"))
        << "a value sealed elsewhere does not unseal and reads as a plain code";
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("s3cret"), std::string::npos) << "never traced";
}

TEST(SettingsFile, APlainAccessCodeIsReadAsItIsAndSealedAtTheNextFullSave) {
    Fixture f;
    f.WriteSettings("[CLOUD]\nHOST=h\nCODE=plain-code\n");
    f.data.LoadSettings();
    EXPECT_EQ(f.data.settings.cloudCode, "plain-code");
    ASSERT_TRUE(f.data.SaveOpenFileSetting());
    EXPECT_NE(f.SettingsText().find("CODE=plain-code"), std::string::npos) << "a single-key write leaves it";
    ASSERT_TRUE(f.data.SaveSettings());
    EXPECT_EQ(f.SettingsText().find("plain-code"), std::string::npos);
    CData reader(f.dataFolder, "Talvomon", f.keyPath);
    reader.LoadSettings();
    EXPECT_EQ(reader.settings.cloudCode, "plain-code");
}

TEST(SettingsFile, APlainAccessCodeIsSealedAloneWhenAskedAndEveryOtherLineStays) {
    using Sealing = CSettingsFile::CodeSealing;
    Fixture f;
    const std::string rest = "; written by hand\n[DEFAULT]\nOPENFILE=/campus.xml\n[CLOUD]\nHOST=https://files.example\n";
    f.WriteSettings(rest + "CODE=plain-code\nCAFILE=/etc/ssl/campus.pem\n");
    // SealPlainCode rewrites only the CODE line: the lines before it and the CAFILE line after it
    // stay byte for byte, and loading afterwards still yields the plain code. It reports Sealed,
    // NothingToSeal for an already sealed or empty code, or NoKey.
    EXPECT_EQ(f.data.SealPlainCode(), Sealing::Sealed);
    const std::string sealed = f.SettingsText();
    EXPECT_EQ(sealed.find("plain-code"), std::string::npos) << sealed;
    EXPECT_EQ(sealed.substr(0, rest.size()), rest) << "the lines before it are untouched";
    EXPECT_NE(sealed.find("\nCAFILE=/etc/ssl/campus.pem\n"), std::string::npos);
    f.data.LoadSettings();
    EXPECT_EQ(f.data.settings.cloudCode, "plain-code");
    EXPECT_EQ(f.data.settings.cloudCaFile, "/etc/ssl/campus.pem");

    EXPECT_EQ(f.data.SealPlainCode(), Sealing::NothingToSeal) << "a sealed code is not sealed again";
    EXPECT_EQ(f.SettingsText(), sealed);
    f.WriteSettings("[CLOUD]\nCODE=\n");
    EXPECT_EQ(f.data.SealPlainCode(), Sealing::NothingToSeal);

    // Without a key the code stays as it is, and the caller hears why.
    TempFolder dir;
    const std::string blocker = dir.write("not-a-folder", "x");
    f.WriteSettings("[CLOUD]\nCODE=plain-code\n");
    // The key would have to be created under a regular file, which fails, so sealing reports NoKey
    // and the file stays as written.
    CData keyless(f.dataFolder, "Talvomon", blocker + "/machine.key");
    EXPECT_EQ(keyless.SealPlainCode(), Sealing::NoKey);
    EXPECT_EQ(f.SettingsText(), "[CLOUD]\nCODE=plain-code\n");
}

TEST(SettingsFile, TheCertificateAuthorityFileIsReadAndNeverWritten) {
    Fixture f;
    f.WriteSettings("[CLOUD]\nHOST=https://h\n");
    f.data.LoadSettings();
    EXPECT_EQ(f.data.settings.cloudCaFile, "");
    f.data.settings.cloudCaFile = "/changed.pem";
    ASSERT_TRUE(f.data.SaveSettings());
    EXPECT_EQ(f.SettingsText().find("CAFILE"), std::string::npos) << "a full save adds no CAFILE key";
}

TEST(SettingsFile, WithoutAMachineKeyTheCodeIsNeverWrittenInClear) {
    TempFolder dir;
    const std::string blocker = dir.write("not-a-folder", "x");
    struct Row {
        const char* what;
        std::string keyPath;
    };
    // These are two ways to lack a key: the path lies under a regular file, or an existing key
    // file has the wrong size. Either way the save keeps the old CODE line instead of writing the
    // new secret, and the short key file is not overwritten.
    const Row rows[] = {
        {"the key cannot be created", blocker + "/machine.key"},
        {"the key file has the wrong size, and is left alone", dir.write("short.key", "too short")},
    };
    for (const Row& row : rows) {
        Fixture f;
        f.WriteSettings("[CLOUD]\nCODE=old\n");
        CData data(f.dataFolder, "Talvomon", row.keyPath);
        data.LoadSettings();
        data.settings.cloudCode = "new-secret";
        data.SaveSettings();
        EXPECT_EQ(f.SettingsText().find("new-secret"), std::string::npos) << row.what;
        EXPECT_NE(f.SettingsText().find("CODE=old\n"), std::string::npos) << row.what;
    }
    EXPECT_EQ(TempFolder::read(dir.file("short.key")), "too short");
}

TEST(SettingsFile, TheDefaultKeyFileLivesInTheMachineDataFolder) {
    TempFolder dir;
    // TALVO_DATA_DIR decides the folder of the default key file, which is named talvo-machine.key.
    ScopedEnv data("TALVO_DATA_DIR", dir.path().c_str());
    EXPECT_EQ(DefaultMachineKeyPath(), dir.path() + "/talvo-machine.key");
    CCodeProtection protection(DefaultMachineKeyPath());
    std::string sealed, plain;
    ASSERT_TRUE(protection.Protect("code", sealed));
    ASSERT_TRUE(protection.Unprotect(sealed, plain));
    EXPECT_EQ(plain, "code");
    // Replacing the last four characters of the sealed text must make Unprotect fail, as must a
    // text that is not base64 or is empty.
    EXPECT_FALSE(protection.Unprotect(sealed.substr(0, sealed.size() - 4) + "AAAA", plain)) << "a changed text fails";
    EXPECT_FALSE(protection.Unprotect("not base64 !", plain));
    EXPECT_FALSE(protection.Unprotect("", plain));
}
