#pragma once
// The manager's one document-data object: the site model, the settings and the state of the
// open project file. Created before the main window and destroyed after it; main thread only.
#include <string>

#include "manager/model/CodeProtection.h"
#include "manager/model/ManagerSettings.h"
#include "manager/model/SettingsFile.h"
#include "manager/model/SiteModel.h"

namespace talvo {

struct OpenFileState {
    std::string openPath;     // full local path, or "/" and a shared-server name; "" when none
    std::string tempCopyPath; // local copy of a shared project; "" otherwise
    std::string serverStamp;  // the shared server's last stamp of the open file
    // A local project whose file could not be read: its content is kept aside before the
    // first save replaces it.
    std::string unreadablePath;
};

class CData {
public:
    // dataFolder ends with "/"; the settings file is "<dataFolder><exeName>.ini".
    CData(std::string dataFolder, const std::string& exeName, std::string machineKeyPath = DefaultMachineKeyPath());
    // Deletes the temporary copy of a shared project.
    ~CData();
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;

    bool LoadSettings() { return m_settingsFile.Load(settings); }
    bool SaveSettings() { return m_settingsFile.Save(settings); }
    // Writes DEFAULT/OPENFILE alone, from settings.openFile.
    bool SaveOpenFileSetting() { return m_settingsFile.SaveOpenFile(settings.openFile); }
    // Writes DEFAULT/LANGUAGE alone, from settings.language.
    bool SaveLanguageSetting() { return m_settingsFile.SaveLanguage(settings.language); }

    // Writes a CLOUD/CODE that stands in clear in the file sealed (see CSettingsFile).
    CSettingsFile::CodeSealing SealPlainCode() const { return m_settingsFile.SealPlainCode(); }
    const std::string& MachineKeyPath() const { return m_settingsFile.MachineKeyPath(); }

    // Deletes the temporary copy of a shared project, if there is one, and forgets it.
    void DeleteTempCopy();

    const std::string& DataFolder() const { return m_dataFolder; }
    const std::string& SettingsPath() const { return m_settingsFile.Path(); }

    CSiteModel model;
    ManagerSettings settings;
    OpenFileState openFile;

private:
    std::string m_dataFolder;
    CSettingsFile m_settingsFile;
};

} // namespace talvo
