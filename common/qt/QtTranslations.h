#pragma once
// Qt's own texts (standard buttons, file dialogs, edit-box menus) in the programs' language:
// the catalogues Debian ships in qt6-translations-l10n, chosen by the language name the
// programs' language files use ("Korean", "English").
#include <string>

namespace talvo::qt {

// Installs Qt's translation for the language on the running application, replacing the one
// installed before (call it again when the language changes). True when the language's
// translation loaded, or for English, whose texts Qt has built in; false when there is none,
// and Qt's texts are then English rather than those of the previous language.
bool InstallQtTranslations(const std::string& languageName);

}  // namespace talvo::qt
