#pragma once
// The alarm commands of the grid's and the error pane's context menus.
#include "manager/alerts/AlertCommands.h"

class QMenu;

namespace talvo::ui {

// Adds acknowledge, withdraw, maintenance and end maintenance to the menu, each enabled as the
// choice of rooms allows (and only when the window can ask for their fields).
void AddAlertMenuItems(QMenu& menu, const alerts::AlertChoice& choice, const alerts::CAlertCenter& center,
                       bool canAsk);

} // namespace talvo::ui
