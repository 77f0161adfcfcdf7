#pragma once
// A message box for the shared-server notices: its message is the text before the last line
// feed and its caption the text after it; it is opened without a nested event loop (the
// notices arrive in the middle of request results) and deletes itself when closed. Its
// object name is the language key, so tests find it.
#include <QMessageBox>

#include <string>

#include "common/LanguageText.h"

namespace talvo::ui {

QMessageBox* OpenMessageBox(QWidget* parent, QMessageBox::Icon icon, const std::string& textKey,
                            const std::string& text);

}  // namespace talvo::ui
