#pragma once
// Where Talvoset keeps its language: the value "Language" under the machine key
// "SOFTWARE\Velkoran Electronics\DunvelUtility", "Korean" when missing or empty. The files are
// "<resource folder>/language/utility/<name>.ini"; a key missing there gives the empty text
// (the utility has no fallback file).
#include <optional>
#include <string>
#include <vector>

#include "common/LanguageText.h"

namespace talvo {

inline constexpr const char* kUtilityLanguageKey = "SOFTWARE\\Velkoran Electronics\\DunvelUtility";
inline constexpr const char* kUtilityLanguageValue = "Language";
inline constexpr const char* kUtilityDefaultLanguage = "Korean";

// A user without write access to the machine store still keeps a choice: it then goes to
// the user's own store, which is read first.
class CUtilityLanguageStore : public ILanguageNameStore {
public:
    std::string GetLanguageName() const override;
    bool StoreLanguageName(const std::string& name) override;
};

// Points the lookup at the utility's language folder below resourceFolder and reads the
// stored name.
void UseUtilityLanguage(ILanguageNameStore* store, const std::string& resourceFolder);

// The file name equal to the stored name ignoring case; none when no file matches.
std::optional<std::string> MatchLanguageName(const std::vector<std::string>& names, const std::string& stored);

} // namespace talvo
