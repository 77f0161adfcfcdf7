#pragma once
// Small helpers shared by the settings pages: conversions between the pages' UTF-8 texts and
// Qt strings, and combo-box selection by item value.
#include <QString>
#include <string>

class QComboBox;

namespace talvo {

inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
    return text.toStdString();
}

// Selects the item at index, or nothing for an index outside the list (-1 included).
void SelectItem(QComboBox* box, int index);

} // namespace talvo
