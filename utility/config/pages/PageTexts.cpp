/*
 * Sets widget texts from the language file by object name, choosing the setter by widget type, and
 * selects combo-box items with a range check.
 */
#include "utility/config/pages/PageTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "common/LanguageText.h"

namespace talvo {

void ApplyLanguageText(QWidget* root, const QString& key) {
    // The root itself may carry the key; otherwise findChild searches all descendants and returns
    // one match.
    QWidget* w = root->objectName() == key ? root : root->findChild<QWidget*>(key);
    if (!w) return;
    const QString text = ToQt(LoadText(key.toStdString()));
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else
        w->setWindowTitle(text);
}

void ApplyLanguageTexts(QWidget* root, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        ApplyLanguageText(root, QString::fromLatin1(key));
}

void SelectItem(QComboBox* box, int index) {
    // An out-of-range index becomes -1, which clears the selection instead of keeping the old
    // item.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace talvo
