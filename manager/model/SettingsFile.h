#pragma once
// The manager's settings file: a private-profile file in the program's data folder, created
// from the built-in default on first start, read whole at start-up and written whole when a
// settings dialog is confirmed; OPENFILE and LANGUAGE are also written on their own.
// Unknown keys, sections and comments survive every write; the file is replaced atomically.
#include <string>

#include "common/ProfileFile.h"
#include "manager/model/CodeProtection.h"
#include "manager/model/ManagerSettings.h"

namespace talvo {

// Binary resource that holds the built-in default settings file.
constexpr int kDefaultSettingsResourceId = 103;

// "<data folder><executable name>.ini"; the data folder ends with "/".
std::string MakeSettingsPath(const std::string& dataFolder, const std::string& exeName);

// Every key from a loaded file into out, with the defaults of missing keys. LANGUAGE is
// resolved from the system when empty; a drive path in LOG/PATH maps into the data folder;
// CLOUD/CODE is unsealed, or taken as a plain code when it does not unseal.
void ReadSettings(const CProfileFile& file, const std::string& dataFolder, const CCodeProtection& protection,
                  ManagerSettings& out);
// Every key into the file in the order the manager has always written them, so that keys
// missing from the file are appended in that order. CLOUD/CODE is written sealed, or left
// as it is in the file when it cannot be sealed. False when a value could not be stored.
bool WriteSettings(CProfileFile& file, const ManagerSettings& in, const CCodeProtection& protection);

class CSettingsFile {
public:
    CSettingsFile(std::string path, std::string dataFolder, std::string machineKeyPath);

    // Writes the built-in default when the file is missing or cannot be read, then reads
    // every key; a file that cannot be had at all leaves every key at its default.
    // True when a file was read.
    bool Load(ManagerSettings& out) const;
    // Writes every key; false when the file could not be replaced.
    bool Save(const ManagerSettings& in) const;
    // Single-key writes: DEFAULT/OPENFILE on every open and close, DEFAULT/LANGUAGE on a
    // language switch.
    bool SaveOpenFile(const std::string& openFile) const;
    bool SaveLanguage(const std::string& language) const;

    enum class CodeSealing {
        NothingToSeal, // CLOUD/CODE is empty, missing or sealed already
        Sealed,        // the code stood in clear and is now written sealed
        NoKey,         // no machine key could be had: the code stays in clear
        NotWritten,    // sealed, but the file could not be replaced
    };
    // A code that stands in clear in the file (written by hand, or by an older program) is
    // written sealed at once, alone: every other key and line stays as it is. For a program
    // that never makes a full save of the settings (the headless monitor).
    CodeSealing SealPlainCode() const;
    // The key file that seals and unseals CLOUD/CODE ("" when there is none).
    const std::string& MachineKeyPath() const { return m_protection.KeyPath(); }

    const std::string& Path() const { return m_path; }

private:
    bool EnsureFileExists() const;
    bool SaveValue(const char* section, const char* key, const std::string& value) const;

    std::string m_path;
    std::string m_dataFolder;
    CCodeProtection m_protection;
};

} // namespace talvo
