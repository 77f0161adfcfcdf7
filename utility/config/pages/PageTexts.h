#pragma once
// Small helpers shared by the settings pages: language texts by object name, text colours
// and conversions between the pages' UTF-8 texts and Qt strings.
#include <QString>
#include <initializer_list>
#include <string>

class QWidget;
class QComboBox;

namespace talvo {

// Sets the text of each named child (label, button, check box, group box) from the language
// file; the object name is the language key.
void ApplyLanguageTexts(QWidget* root, std::initializer_list<const char*> keys);
void ApplyLanguageText(QWidget* root, const QString& key);

inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
    return text.toStdString();
}

// Selects the item at index, or nothing for an index outside the list (-1 included).
void SelectItem(QComboBox* box, int index);

} // namespace talvo
