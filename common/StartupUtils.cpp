/*
 * Process-wide start-up helpers for a POSIX build. The command line lives in a mutex-guarded
 * static list that SetCommandLine fills and GetSwitch reads from a copy. TraceEnabled reads it
 * once and caches the answer, so SetCommandLine has to run before the first Trace. The other
 * helpers are independent: they split text, create folder chains, find folders from the
 * environment and /proc, start programs without waiting for them, and write embedded resources to
 * files.
 */
#include "common/StartupUtils.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/AsciiText.h"
#include "common/AtomicFile.h"
#include "common/BinResource.h"

extern char** environ;

namespace talvo {
namespace {

std::mutex& argsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& commandArgs() {
    static std::vector<std::string> args;
    return args;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // argv[0] is skipped and null entries become empty strings.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    SetCommandLine(args);
}

void SetCommandLine(const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(argsMutex());
    commandArgs() = args;
}

int GetSwitch(const std::string& switchText, std::string* value) {
    std::vector<std::string> args;
    {
        std::lock_guard<std::mutex> lock(argsMutex());
        // Copied so that matching runs without holding the lock.
        args = commandArgs();
    }
    // Matching ignores ASCII case on both sides.
    std::string key = UpperAscii(switchText);
    // A switch ending in "=" takes a value; any other switch must equal a whole argument.
    bool keySwitch = !key.empty() && key.back() == '=';
    for (const auto& arg : args) {
        std::string upper = UpperAscii(arg);
        std::string found;
        if (!keySwitch) {
            if (upper != key) continue;
            // The switch as the caller passed it, so "/debug" returns 6 when "/DEBUG" is on the
            // command line.
            found = switchText;
        } else {
            if (upper.find(key) == std::string::npos) continue;
            std::size_t skip = key.size() + 1;
            found = arg.size() > skip ? arg.substr(skip) : std::string();
        }
        // The first matching argument wins, and an empty value returns 0, the same as an absent
        // switch.
        if (value) *value = found;
        return static_cast<int>(found.size());
    }
    if (value) value->clear();
    return 0;
}

bool TraceEnabled() {
    // Computed on the first call only; a later SetCommandLine does not change it.
    static const bool enabled = GetSwitch("/debug") > 0;
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled()) return;
    char text[8193];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts anything longer than 8192 bytes.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fputs(text, stderr);
    std::fflush(stderr);
}

int SplitText(const std::string& text, const std::string& separator, bool trim, std::vector<std::string>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    if (!separator.empty()) {
        for (std::size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + separator.size())
            pieces.push_back(text.substr(start, pos - start));
    }
    // There is always at least one piece. With ",", "a,,b" gives "a", "", "b" and "a," gives "a",
    // ""; an empty separator gives the whole text.
    pieces.push_back(text.substr(start));
    if (trim)
        for (auto& p : pieces) p = std::string(TrimBlanks(p));
    return static_cast<int>(pieces.size());
}

bool CreateDirectoryPath(const std::string& path) {
    if (path.empty() || path.size() > 255) return false;
    auto makeOne = [](const std::string& folder) {
        if (folder.empty()) return;
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        // Each prefix ending at a slash or backslash is created in turn, except after a ':' so a
        // drive prefix such as "C:" is not made. For "/a/b", the empty prefix is skipped, then
        // "/a" and "/a/b" are made.
        if ((c == '/' || c == '\\') && !(i > 0 && path[i - 1] == ':')) makeOne(path.substr(0, i));
    }
    makeOne(path);
    struct stat st{};
    // Single mkdir failures are not reported; the result only says whether the full path is a
    // folder at the end.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetDataFolder(const std::string& subFolder) {
    std::string base;
    if (const char* over = std::getenv("TALVO_DATA_DIR"); over && *over) {
        base = over;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        return std::string();
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (subFolder.empty()) return base + "/";
    return base + "/" + subFolder + "/";
}

std::string GetExeFolder() {
    char buf[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetResourceFolder() {
    return ResourceFolderFor(GetExeFolder());
}

std::string ResourceFolderFor(const std::string& exe) {
    auto isFolder = [](const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (exe.empty() || isFolder(exe + "/language")) return exe;
    auto slash = exe.find_last_of('/');
    // An executable in "/usr/bin" with no language folder beside it tries "/usr/share/talvo"; if
    // that has none either, the executable's folder is returned.
    std::string installed = (slash == std::string::npos ? std::string() : exe.substr(0, slash)) + "/share/talvo";
    return isFolder(installed + "/language") ? installed : exe;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty()) return 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program, and argv[0] is the program text itself.
    int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return 0;
    // Reap the child in the background so that it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // 1 only means the child started; the reaper discards its exit status.
    return 1;
}

int ExtractResourceFile(int id, const std::string& path) {
    const BinResource* res = FindBinResource(id);
    if (!res) return 0;
    // Replaced as a whole: a crash while writing never leaves half a settings file or workbook.
    return WriteFileAtomically(path, res->data, res->size) ? 1 : 0;
}

std::string GetVersionText() { return TALVO_VERSION_TEXT; }

}  // namespace talvo
