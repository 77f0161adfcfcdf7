#pragma once
// The parent for a dialog or message box opened from a control: the control's top-level
// window. Qt disables a widget's child windows along with it, so a dialog parented to a page
// that is disabled behind it (a connection ending while the dialog is open) would take no
// input and leave the window stuck behind a modal dialog nobody can close.
#include <QWidget>

namespace talvo::qt {

inline QWidget* DialogParent(QWidget* from) { return from ? from->window() : nullptr; }

} // namespace talvo::qt
