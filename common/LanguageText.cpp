#include "common/LanguageText.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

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

std::string ReadText(const std::string& path, std::string_view key) {
    CProfileFile file;
    if (path.empty() || !file.Load(path)) return std::string();
    return Unescape(file.GetString("STRING", key));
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
