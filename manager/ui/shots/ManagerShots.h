#pragma once
// Every window, dialog, pane and menu of Talvomon for the picture book. Add a window here.
#include "common/qt/ShotBook.h"

namespace talvo::ui {

// dataFolder: a private folder the shots' manager may write its settings and log into.
void AddManagerShots(qt::CShotBook& book, const std::string& dataFolder);

}  // namespace talvo::ui
