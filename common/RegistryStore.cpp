/*
 * Keeps registry keys and string values in one profile file per root, and every call loads the
 * whole file under one process-wide mutex. Reads look up the loaded profile directly. Every change
 * goes through Modify, which loads, applies the change, makes the folder and saves, all under that
 * lock, so changes from this process do not interleave. Names and texts pass through Escape on the
 * way in and PercentDecode on the way out.
 */
#include "common/RegistryStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "common/AsciiText.h"
#include "common/ProfileFile.h"
#include "common/StartupUtils.h"

namespace talvo {
namespace {

std::mutex& StoreLock() {
    static std::mutex lock;
    return lock;
}

std::string EnvFolder(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string();
}

// Percent-escapes what the profile format would change or misread. Escapes use upper-case
// hexadecimal digits so that comparing escaped names ignoring case equals comparing the names.
std::string Escape(const std::string& text, const char* special) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Blanks are escaped only as the first or last character, where the profile format could
        // drop them: " a b " becomes "%20a b%20". Escaping '%' itself keeps decoding unambiguous.
        bool blankAtEnd = (c == ' ') && (i == 0 || i + 1 == text.size());
        if (c < 0x20 || c == 0x7F || c == '%' || blankAtEnd || std::string_view(special).find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Key paths and value names; "@" stands for the empty name (the root key, the default value).
std::string NameInFile(const std::string& name) { return name.empty() ? "@" : Escape(name, "=[];@"); }
// A real name "@" is escaped to "%40" by NameInFile, so only the empty name is written as a bare
// "@".
std::string NameFromFile(const std::string& name) { return name == "@" ? std::string() : PercentDecode(name); }
// Texts escape only control characters, DEL, '%' and blanks at the ends, so "=" and "@" stay as
// written in values.
std::string TextInFile(const std::string& text) { return Escape(text, ""); }

// Loads the store; a missing file is an empty store. False when the file exists but cannot
// be read as a whole, so that a write never replaces what it could not read.
bool LoadStore(const std::string& file, CProfileFile& profile) {
    // Without a store path, every read fails and every change reports IoFailed.
    if (file.empty()) return false;
    if (profile.Load(file)) return true;
    struct stat st{};
    // A failed load counts as an empty store only when stat says the file does not exist; any
    // other failure, such as a permission error, gives false.
    return ::stat(file.c_str(), &st) != 0 && errno == ENOENT;
}

CRegistryStore::Status Modify(const std::string& file, const std::function<bool(CProfileFile&)>& change) {
    std::lock_guard<std::mutex> lock(StoreLock());
    CProfileFile profile;
    if (!LoadStore(file, profile)) return CRegistryStore::Status::IoFailed;
    // A change that reports false skips the save, so the file stays as it was.
    if (!change(profile)) return CRegistryStore::Status::NotFound;
    auto slash = file.find_last_of('/');
    // The folder's creation result is not checked; a folder that cannot be made surfaces as a
    // failed Save.
    if (slash != std::string::npos && slash > 0) CreateDirectoryPath(file.substr(0, slash));
    return profile.Save(file) ? CRegistryStore::Status::Ok : CRegistryStore::Status::IoFailed;
}

}  // namespace

std::string GetRegistryStorePath(RegistryRoot root) {
    std::string folder;
    if (root == RegistryRoot::LocalMachine) {
        folder = EnvFolder("TALVO_MACHINE_DIR");
        if (folder.empty()) folder = "/var/lib/talvo";
    } else {
        folder = EnvFolder("TALVO_USER_CONFIG_DIR");
        if (folder.empty() && !EnvFolder("XDG_CONFIG_HOME").empty()) folder = EnvFolder("XDG_CONFIG_HOME") + "/talvo";
        if (folder.empty() && !EnvFolder("HOME").empty()) folder = EnvFolder("HOME") + "/.config/talvo";
        if (folder.empty()) return std::string();
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/registry.ini";
}

CRegistryStore::CRegistryStore(RegistryRoot root) : m_file(GetRegistryStorePath(root)) {}

bool CRegistryStore::KeyExists(const std::string& path) const {
    // The root is answered without reading the file.
    if (path.empty()) return true;
    std::lock_guard<std::mutex> lock(StoreLock());
    CProfileFile profile;
    if (!LoadStore(m_file, profile)) return false;
    for (const auto& section : profile.GetSectionNames()) {
        std::string key = NameFromFile(section);
        if (EqualIgnoringCase(key, path)) return true;
        // The backslash test at the boundary stops "Soft" from matching a key "Software\Talvo",
        // while "Software" matches it as a parent.
        if (key.size() > path.size() && key[path.size()] == '\\' && EqualIgnoringCase(key.substr(0, path.size()), path))
            return true;
    }
    return false;
}

std::optional<std::string> CRegistryStore::ReadValue(const std::string& path, const std::string& name) const {
    std::lock_guard<std::mutex> lock(StoreLock());
    CProfileFile profile;
    if (!LoadStore(m_file, profile)) return std::nullopt;
    std::string text;
    // A missing key, a missing value and an unreadable file all give nullopt.
    if (!profile.GetString(NameInFile(path), NameInFile(name), text)) return std::nullopt;
    return PercentDecode(text);
}

CRegistryStore::Status CRegistryStore::CreateKey(const std::string& path) {
    // The root has no section of its own, so creating it changes nothing.
    if (path.empty()) return Status::Ok;
    return Modify(m_file, [&](CProfileFile& profile) {
        return profile.AddSection(NameInFile(path));
    });
}

CRegistryStore::Status CRegistryStore::WriteValue(const std::string& path, const std::string& name, const std::string& text) {
    return Modify(m_file, [&](CProfileFile& profile) {
        // An empty path goes to the "@" section, which holds the root key's values.
        return profile.SetString(NameInFile(path), NameInFile(name), TextInFile(text));
    });
}

CRegistryStore::Status CRegistryStore::DeleteValue(const std::string& path, const std::string& name) {
    return Modify(m_file, [&](CProfileFile& profile) { return profile.RemoveKey(NameInFile(path), NameInFile(name)); });
}

}  // namespace talvo
