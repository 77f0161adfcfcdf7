#pragma once
// Texts the programs show, looked up by key in the language file beside the executable:
// "<exe folder>/language/<sub-folder>/<name>.ini", section STRING, where backslash-n and
// backslash-r stand for a line feed and a carriage return. A key that is empty or missing in
// the current language is looked up, in this order, in the preferred fallback language's
// file, in the texts built into the program and in the fallback language's file (the manager:
// "English", its built-in English file, "Korean"), so that a window never shows a key.
// Texts are not cached: each lookup reads the file again. Main thread use; the state is
// guarded anyway so that a stray call from another thread is harmless.
#include <string>
#include <string_view>
#include <vector>

#include "common/SafeFormat.h"

namespace talvo {

// Where the chosen language name is kept (the manager's settings file, the utility's
// registry value); given at start-up so that this library knows neither of them.
class ILanguageNameStore {
public:
    virtual ~ILanguageNameStore() = default;
    virtual std::string GetLanguageName() const = 0;
    // Stores the name at once; false when it could not be written.
    virtual bool StoreLanguageName(const std::string& name) = 0;
};

struct LanguageSource {
    std::string subFolder = "manager";    // "manager" or "utility"
    std::string fallbackName = "Korean";  // empty: no fallback file
    ILanguageNameStore* store = nullptr;  // not owned; may be null (the name is then kept here)
    std::string baseFolder;               // folder holding "language/"; empty: GetResourceFolder()
    std::string preferredFallbackName;    // asked before the fallback; empty: none
    int builtInTextsId = 0;               // resource holding a language file; 0: none
};

// Longest language name, in UTF-16 code units.
inline constexpr std::size_t kMaxLanguageNameLength = 255;

// Chooses where files and the language name come from; call SetLanguage() afterwards.
void SetLanguageSource(const LanguageSource& source);

// Rebuilds the current and fallback file paths from the stored language name.
void SetLanguage();
// Keeps the name (cut to 255 characters), stores it at once through the name store and
// rebuilds the paths; false when the store could not write it.
bool SetLanguage(const std::string& name);

std::string GetLanguageName();
// The current language file and the fallback file (empty when there is none).
std::string GetLanguageFilePath();
std::string GetFallbackFilePath();

// The key's text in the current language, else in the fallback language; empty when missing.
std::string LoadText(std::string_view key);

// The key's text used as a printf-style format for the arguments (integers, floating point
// numbers and texts); a text whose conversions do not fit the arguments is returned as it is.
// At most 8192 characters.
template <typename... Args>
std::string FormatText(std::string_view key, const Args&... args) {
    return SafeFormat(LoadText(key), args...);
}

// Two-part texts (message and caption, menu text and pane title): the parts before and after
// the last line feed when it stands after the first character.
std::string TextBeforeLastBreak(std::string_view key);
std::string TextAfterLastBreak(std::string_view key);
std::string TextBeforeLastBreakOf(const std::string& text);
std::string TextAfterLastBreakOf(const std::string& text);

// Names of the language files in the folder (file name up to its last dot, "*.ini" ignoring
// case), sorted alphabetically ignoring case so that the menu order does not depend on the
// file system.
std::vector<std::string> ListLanguageNames(const std::string& folder);
// The same for the folder of the current language source.
std::vector<std::string> ListLanguageNames();

}  // namespace talvo
