/*
 * Adds one action per alarm menu entry, labelled from the language file, named by its text key for
 * tests and carrying the command id as data; it is enabled only when canAsk holds and the command
 * allows the choice.
 */
#include "manager/ui/grid/AlertMenuItems.h"

#include <QAction>
#include <QMenu>

#include "common/LanguageText.h"

namespace talvo::ui {

void AddAlertMenuItems(QMenu& menu, const alerts::AlertChoice& choice, const alerts::CAlertCenter& center,
                       bool canAsk) {
    for (const alerts::AlertMenuEntry& e : alerts::AlertMenu()) {
        QAction* item = menu.addAction(QString::fromStdString(LoadText(e.textKey)));
        item->setObjectName(e.textKey);
        item->setData(e.id);
        item->setEnabled(canAsk && alerts::IsAlertCommandEnabled(e.id, choice, center));
    }
}

} // namespace talvo::ui
