#pragma once
// Puts the current language's texts on a form: its caption from the form's object name
// (an IDD_ key) and each control's text from the control's object name (IDC_ keys, IDOK,
// IDCANCEL). An empty or missing text leaves the built-in one.
class QWidget;

namespace talvo::qt {

void ApplyFormTexts(QWidget* form);

}  // namespace talvo::qt
