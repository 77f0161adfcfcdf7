/*
 * Finds the serial devices present and gives each one a lasting port number. Enumerate gathers
 * paths from the sysfs tty folder, the configured list and the environment variable. It resolves
 * each path to its canonical form and looks it up in two maps kept in step: path to number and
 * number to path. A new path takes the lowest free number, and numbers are never released. m_lock
 * guards the folders, the configured list and both maps.
 */
#include "utility/link/PortRegistry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "common/StartupUtils.h"

namespace talvo {

namespace {
bool IsCharacterDevice(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a character device also counts.
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    // A path that cannot be resolved is used as written, so it still gets a number of its own.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Natural order: ttyS2 before ttyS10, then by name.
bool NaturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        // For "ttyS10", digits is 4, giving ("ttyS", 10), which sorts after ("ttyS", 2). A name
        // with no trailing digits gets -1 and sorts before the same stem with digits. For an
        // all-digit name, npos + 1 wraps to 0.
        size_t digits = s.find_last_not_of("0123456789") + 1;
        long number = digits < s.size() ? std::strtol(s.c_str() + digits, nullptr, 10) : -1;
        return std::make_pair(s.substr(0, digits), number);
    };
    return split(a) < split(b);
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

CPortRegistry& CPortRegistry::Instance() {
    static CPortRegistry registry;
    return registry;
}

CPortRegistry::CPortRegistry() : m_sysfsTty("/sys/class/tty"), m_devices("/dev") {}

void CPortRegistry::SetSystemFolders(const std::string& sysfsTty, const std::string& devices) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sysfsTty = sysfsTty;
    m_devices = devices;
}

void CPortRegistry::SetConfiguredDevices(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_configured = paths;
}

std::vector<std::string> CPortRegistry::ListSystemDevices(bool& readable) const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(m_sysfsTty.c_str());
    // readable reports only whether the folder opened; an empty folder still counts as readable.
    readable = dir != nullptr;
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::string folder = m_sysfsTty + "/" + name;
        // Only ttys with a driver behind them are ports; virtual consoles have none.
        struct stat st {};
        if (::stat((folder + "/device/driver").c_str(), &st) != 0) continue;
        // A UART slot that the serial core reports as of unknown type has no hardware.
        if (::stat((folder + "/type").c_str(), &st) == 0 && ReadFirstLine(folder + "/type") == "0") continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // Sorting happens before the device-folder check, so system ports come out in natural order.
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<std::string> paths;
    for (const auto& name : names) {
        std::string path = m_devices + "/" + name;
        // A sysfs entry with no character node under the device folder is left out.
        if (IsCharacterDevice(path)) paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> CPortRegistry::ListNamedDevices(const std::vector<std::string>& paths) {
    std::vector<std::string> present;
    for (const auto& path : paths)
        if (!path.empty() && IsCharacterDevice(path)) present.push_back(path);
    return present;
}

int CPortRegistry::Enumerate(std::vector<uint8_t>& numbers) {
    numbers.clear();
    std::vector<std::string> named;
    // The environment is read before the lock is taken; ListNamedDevices drops empty names,
    // whatever SplitText keeps.
    if (const char* env = std::getenv(kEnvironmentVariable)) SplitText(env, ":", true, named);
    std::lock_guard<std::mutex> guard(m_lock);
    bool readable = false;
    std::vector<std::string> found = ListSystemDevices(readable);
    // System devices come first, then configured ones, then environment ones; paths not numbered
    // earlier are numbered in this order.
    for (const auto& list : {ListNamedDevices(m_configured), ListNamedDevices(named)})
        found.insert(found.end(), list.begin(), list.end());
    for (const auto& path : found) {
        // Canonical paths merge a device reached by several names into one number, and the find
        // keeps out duplicates. A 0 (every number taken) is skipped.
        int number = NumberOfLocked(Canonical(path));
        if (number > 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(static_cast<uint8_t>(number));
    }
    std::sort(numbers.begin(), numbers.end());
    // numbers is filled even when -1 is returned, with what the configured and environment lists
    // gave.
    return readable ? static_cast<int>(numbers.size()) : -1;
}

int CPortRegistry::NumberOfLocked(const std::string& canonical) {
    auto it = m_numbers.find(canonical);
    if (it != m_numbers.end()) return it->second;
    // Numbers are never released, so the free number found is always the count of numbers given
    // plus one, while that stays within 255.
    for (int number = 1; number <= kMaxPortNumber; ++number) {
        if (m_paths.count(number)) continue;
        m_numbers[canonical] = number;
        m_paths[number] = canonical;
        return number;
    }
    return 0; // more devices than the 8-bit search list can hold
}

int CPortRegistry::NumberOf(const std::string& path) {
    std::string canonical = Canonical(path);
    std::lock_guard<std::mutex> guard(m_lock);
    return NumberOfLocked(canonical);
}

std::string CPortRegistry::DevicePath(int number) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_paths.find(number);
    return it == m_paths.end() ? std::string() : it->second;
}

std::map<int, std::string> CPortRegistry::Mapping() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_paths;
}

} // namespace talvo
