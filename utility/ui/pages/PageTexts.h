#pragma once
// Small helpers shared by the settings pages: conversions between the pages' UTF-8 texts and
// Qt strings, combo-box selection by item value, and the pages' message boxes.
#include <QString>
#include <optional>
#include <string>

#include "utility/config/FieldInput.h"

class QComboBox;
class QWidget;

namespace talvo {

inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
    return text.toStdString();
}

// Selects the item at index, or nothing for an index outside the list (-1 included).
void SelectItem(QComboBox* box, int index);

// A message of a page (object name "pageMessage"), window-modal without blocking: a refused
// value (a warning) or what a command did (information). The same message that is still up
// is not shown a second time.
void ShowPageMessage(QWidget* parent, const PageMessage& message);
inline void ShowPageMessage(QWidget* parent, const std::optional<PageMessage>& message) {
    if (message) ShowPageMessage(parent, *message);
}
// A question of a page with Yes and No buttons (object name "questionBox"); true for Yes.
bool AskPageQuestion(QWidget* parent, const PageMessage& question);

} // namespace talvo
