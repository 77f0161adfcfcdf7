#pragma once
// The key/value store file that stands in for one registry root: each key is a section named
// by its backslash-separated path, each string value a line "name=text". Names and texts are
// escaped so that any text survives (line breaks, "=", blanks at the ends), and key paths and
// value names match ignoring ASCII case as in the registry. Every change replaces the file
// atomically; changes from several objects of this process are serialised.
#include <optional>
#include <string>

namespace talvo {

enum class RegistryRoot { CurrentUser, LocalMachine };

// The store file of a root. Current user: $TALVO_USER_CONFIG_DIR, else $XDG_CONFIG_HOME/talvo,
// else ~/.config/talvo; local machine: $TALVO_MACHINE_DIR, else /var/lib/talvo; the file in
// that folder is "registry.ini". Empty when no folder can be told.
std::string GetRegistryStorePath(RegistryRoot root);

class CRegistryStore {
public:
    enum class Status { Ok, NotFound, IoFailed };

    explicit CRegistryStore(RegistryRoot root);

    // A key exists when it was created or when a key below it exists; the root always exists.
    bool KeyExists(const std::string& path) const;
    std::optional<std::string> ReadValue(const std::string& path, const std::string& name) const;

    Status CreateKey(const std::string& path);
    Status WriteValue(const std::string& path, const std::string& name, const std::string& text);
    Status DeleteValue(const std::string& path, const std::string& name);

private:
    std::string m_file;
};

}  // namespace talvo
