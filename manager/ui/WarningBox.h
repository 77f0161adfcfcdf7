#pragma once
// A dialog's refusal told in a warning box: the message and caption come from one language
// key ("message\ncaption"), which is also the box's object name for tests.
#include <string>

class QWidget;

namespace talvo::ui {

void ShowKeyedWarning(QWidget* parent, const std::string& key);

} // namespace talvo::ui
