/*
 * Picks the manager's language from the stored setting or, when that is empty, from the first
 * non-empty locale environment variable.
 */
#include "manager/model/SystemLanguage.h"

#include <cstdlib>

#include "manager/model/FieldText.h"

namespace talvo {

std::string SystemLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return std::string();
}

std::string LanguageForLocale(const std::string& localeName) {
    // "ko", "ko_KR", "ko_KR.UTF-8", "ko@...": the language is the part before '_', '.' or '@'.
    const std::string language = localeName.substr(0, localeName.find_first_of("_.@"));
    // Case is ignored, so "KO_kr" gives Korean; an empty locale gives an empty language part and
    // therefore English.
    return EqualsIgnoringAsciiCase(language, "ko") ? "Korean" : "English";
}

std::string ResolveLanguage(const std::string& stored) {
    return stored.empty() ? LanguageForLocale(SystemLocaleName()) : stored;
}

} // namespace talvo
