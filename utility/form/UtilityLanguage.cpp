/*
 * Keeps the utility's language name in the machine and user stores and ties it to the shared text
 * lookup. Reading tries the current user's value, then the machine's, then the default name.
 * Storing writes the machine value and removes the user's copy, and it uses the user store only
 * when the machine write fails. UseUtilityLanguage sets the lookup folders before it loads the
 * text.
 */
#include "utility/form/UtilityLanguage.h"

#include <strings.h>

#include "common/RegistryFunc.h"

namespace talvo {

namespace {
std::string ReadName(RegistryRoot root) {
    CRegistryFunc registry(root, true);
    std::string name;
    // A key that cannot be opened or a value that cannot be read leaves the name empty, which
    // GetLanguageName treats as missing.
    if (registry.OpenKey(kUtilityLanguageKey)) registry.ReadString(kUtilityLanguageValue, name);
    return name;
}
} // namespace

std::string CUtilityLanguageStore::GetLanguageName() const {
    std::string name = ReadName(RegistryRoot::CurrentUser);
    // An empty user value counts as none, so the machine value is used.
    if (name.empty()) name = ReadName(RegistryRoot::LocalMachine);
    return name.empty() ? kUtilityDefaultLanguage : name;
}

bool CUtilityLanguageStore::StoreLanguageName(const std::string& name) {
    CRegistryFunc machine(RegistryRoot::LocalMachine, false);
    CRegistryFunc user(RegistryRoot::CurrentUser, false);
    if (machine.CreateKey(kUtilityLanguageKey) && machine.WriteString(kUtilityLanguageValue, name)) {
        // The machine value is now the one to read; an older choice of this user must not hide it.
        if (user.OpenKey(kUtilityLanguageKey)) user.DeleteValue(kUtilityLanguageValue);
        return true;
    }
    // Reached only when creating the machine key or writing to it failed, so the choice is still
    // kept for this user.
    return user.CreateKey(kUtilityLanguageKey) && user.WriteString(kUtilityLanguageValue, name);
}

void UseUtilityLanguage(ILanguageNameStore* store, const std::string& resourceFolder) {
    LanguageSource source;
    source.subFolder = "utility";
    source.fallbackName = "";
    source.store = store;
    source.baseFolder = resourceFolder;
    SetLanguageSource(source);
    // The source must be set before SetLanguage, which reads the name through the store.
    SetLanguage();
}

std::optional<std::string> MatchLanguageName(const std::vector<std::string>& names, const std::string& stored) {
    for (const std::string& name : names)
        if (name.size() == stored.size() && ::strcasecmp(name.c_str(), stored.c_str()) == 0) return name;
    return std::nullopt;
}

} // namespace talvo
