#pragma once
// The language the manager runs in when the settings name none: Korean on a system whose
// locale language is Korean, English everywhere else.
#include <string>

namespace talvo {

// The system's locale name: LC_ALL, else LC_MESSAGES, else LANG ("ko_KR.UTF-8"; may be empty).
std::string SystemLocaleName();
// "Korean" when the locale's language part is "ko", else "English".
std::string LanguageForLocale(const std::string& localeName);
// The stored name when it is not empty, else the language of the system's locale.
std::string ResolveLanguage(const std::string& stored);

} // namespace talvo
