#include "common/LanguageText.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "common/AsciiText.h"
#include "common/BinResource.h"
#include "common/ProfileFile.h"
#include "common/StartupUtils.h"
#include "common/Utf.h"

namespace talvo {
namespace {

struct LanguageState {
    std::mutex lock;
    LanguageSource source;
    std::string name;
    std::string currentPath;
    std::string preferredPath;
    std::string fallbackPath;
};

LanguageState& State() {
    static LanguageState state;
    return state;
}

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// File names in the folder ending in ".ini" (ignoring case), sorted ignoring case.
std::vector<std::string> IniFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() <= 4 || !EqualIgnoringCase(std::string_view(name).substr(name.size() - 4), ".ini")) continue;
        if (IsRegularFile(folder + "/" + name)) names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessIgnoringCase(a, b); });
    return names;
}

std::string LanguageFolder(const LanguageSource& source) {
    std::string base = source.baseFolder.empty() ? GetResourceFolder() : source.baseFolder;
    return base + "/language/" + source.subFolder;
}

// The file of that language. The platform this comes from ignores case in file names, and the
// settings may hold "korean" for "Korean.ini": an exact name wins, else one differing in case.
std::string LanguageFilePath(const std::string& folder, const std::string& name) {
    std::string fileName = name + ".ini";
    std::string exact = folder + "/" + fileName;
    if (IsRegularFile(exact)) return exact;
    for (const auto& candidate : IniFileNames(folder))
        if (EqualIgnoringCase(candidate, fileName)) return folder + "/" + candidate;
    return exact;
}

void RebuildPaths(LanguageState& state) {
    std::string folder = LanguageFolder(state.source);
    state.currentPath = LanguageFilePath(folder, state.name);
    state.preferredPath = state.source.preferredFallbackName.empty()
                              ? std::string()
                              : LanguageFilePath(folder, state.source.preferredFallbackName);
    state.fallbackPath =
        state.source.fallbackName.empty() ? std::string() : LanguageFilePath(folder, state.source.fallbackName);
}

// "/debug" shows which file the texts come from, and when it is not there.
void TraceLanguageFile(const LanguageState& state) {
    Trace("language %s: %s%s\n", state.name.c_str(), state.currentPath.c_str(),
          IsRegularFile(state.currentPath) ? "" : " (missing)");
}

std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
            out += text[++i] == 'n' ? '\n' : '\r';
        } else {
            out += text[i];
        }
    }
    return out;
}

// What tells one version of a file from another without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{}, changed{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// Language files as last read, with the texts looked up in them. Every lookup still asks the
// file system whether the file changed, and a changed file is read again, so an edited
// language file shows at once; an unchanged one is not read and parsed for every text.
// File times tick coarsely: a file read within a few seconds of its last change could change
// again without a new stamp, so such a file is read again at every lookup until it settles.
constexpr time_t kSettleSeconds = 3;

struct ParsedLanguageFile {
    FileStamp stamp;
    bool settled = false; // read long enough after its last change that the stamp tells
    bool loaded = false;
    CProfileFile file;
    std::unordered_map<std::string, std::string> texts; // key as asked for: its unescaped text
};

std::string ReadText(const std::string& path, std::string_view key) {
    static std::mutex lock;
    static std::unordered_map<std::string, ParsedLanguageFile> files;
    if (path.empty()) return std::string();
    struct stat st{};
    std::lock_guard<std::mutex> guard(lock);
    if (::stat(path.c_str(), &st) != 0) {
        files.erase(path);
        return std::string();
    }
    const FileStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    ParsedLanguageFile& parsed = files[path];
    if (!parsed.settled || !(parsed.stamp == stamp)) {
        timespec readAt{};
        ::clock_gettime(CLOCK_REALTIME, &readAt);
        parsed.stamp = stamp;
        parsed.settled = readAt.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > kSettleSeconds;
        parsed.texts.clear();
        parsed.loaded = parsed.file.Load(path);
    }
    if (!parsed.loaded) return std::string();
    auto known = parsed.texts.find(std::string(key));
    if (known != parsed.texts.end()) return known->second;
    std::string text = Unescape(parsed.file.GetString("STRING", key));
    parsed.texts.emplace(std::string(key), text);
    return text;
}

// The key's text in a language file built into the program. The resource never changes, so
// it is read once.
std::string BuiltInText(int resourceId, std::string_view key) {
    const BinResource* resource = resourceId ? FindBinResource(resourceId) : nullptr;
    if (!resource) return std::string();
    static std::mutex lock;
    static const unsigned char* parsedData = nullptr;
    static CProfileFile parsed;
    std::lock_guard<std::mutex> guard(lock);
    if (parsedData != resource->data) {
        parsed.Parse(std::string_view(reinterpret_cast<const char*>(resource->data), resource->size));
        parsedData = resource->data;
    }
    return Unescape(parsed.GetString("STRING", key));
}

}  // namespace

void SetLanguageSource(const LanguageSource& source) {
    LanguageState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.source = source;
    RebuildPaths(state);
}

void SetLanguage() {
    LanguageState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.source.store) state.name = CutToUtf16Units(state.source.store->GetLanguageName(), kMaxLanguageNameLength);
    RebuildPaths(state);
    TraceLanguageFile(state);
}

bool SetLanguage(const std::string& name) {
    LanguageState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.name = CutToUtf16Units(name, kMaxLanguageNameLength);
    bool stored = state.source.store ? state.source.store->StoreLanguageName(state.name) : true;
    RebuildPaths(state);
    TraceLanguageFile(state);
    return stored;
}

std::string GetLanguageName() {
    LanguageState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.name;
}

std::string GetLanguageFilePath() {
    LanguageState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.currentPath;
}

std::string GetFallbackFilePath() {
    LanguageState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.fallbackPath;
}

std::string LoadText(std::string_view key) {
    std::string current, preferred, fallback;
    int builtIn = 0;
    {
        LanguageState& state = State();
        std::lock_guard<std::mutex> lock(state.lock);
        current = state.currentPath;
        preferred = state.preferredPath;
        fallback = state.fallbackPath;
        builtIn = state.source.builtInTextsId;
    }
    std::string text = ReadText(current, key);
    if (text.empty() && !preferred.empty() && !EqualIgnoringCase(current, preferred)) text = ReadText(preferred, key);
    if (text.empty()) text = BuiltInText(builtIn, key);
    if (text.empty() && !fallback.empty() && !EqualIgnoringCase(current, fallback)) text = ReadText(fallback, key);
    return text;
}

std::string TextBeforeLastBreakOf(const std::string& text) {
    auto pos = text.rfind('\n');
    return (pos != std::string::npos && pos > 0) ? text.substr(0, pos) : text;
}

std::string TextAfterLastBreakOf(const std::string& text) {
    auto pos = text.rfind('\n');
    return (pos != std::string::npos && pos > 0) ? text.substr(pos + 1) : std::string();
}

std::string TextBeforeLastBreak(std::string_view key) { return TextBeforeLastBreakOf(LoadText(key)); }

std::string TextAfterLastBreak(std::string_view key) { return TextAfterLastBreakOf(LoadText(key)); }

std::vector<std::string> ListLanguageNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& file : IniFileNames(folder)) {
        std::string name = file.substr(0, file.rfind('.'));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> ListLanguageNames() {
    LanguageSource source;
    {
        LanguageState& state = State();
        std::lock_guard<std::mutex> lock(state.lock);
        source = state.source;
    }
    const std::string folder = LanguageFolder(source);
    std::vector<std::string> names = ListLanguageNames(folder);
    // "/debug" shows the list the language menu or box offers.
    std::string listed;
    for (const auto& name : names) listed += (listed.empty() ? "" : ", ") + name;
    Trace("languages in %s: %s\n", folder.c_str(), listed.empty() ? "none" : listed.c_str());
    return names;
}

}  // namespace talvo
