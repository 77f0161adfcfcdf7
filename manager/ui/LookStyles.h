#pragma once
// Puts one of the nine looks on the application and the main window: the widget style, the
// palette and how panes dock.
class QMainWindow;

namespace talvo::ui {

void ApplyLook(int lookId, QMainWindow* frame);

}  // namespace talvo::ui
