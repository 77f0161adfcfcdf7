/*
 * Looks up each qualifying object name of a form and of its descendant widgets as a text key in
 * the current language. It sets the text on buttons, labels and group boxes. Other widget types,
 * and keys whose text is empty, are left as they are.
 */
#include "common/qt/FormTexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "common/LanguageText.h"

namespace talvo::qt {

namespace {

QString Text(const QString& key) { return QString::fromStdString(LoadText(key.toStdString())); }

bool IsControlKey(const QString& name) {
    return name.startsWith(QLatin1String("IDC_")) || name == QLatin1String("IDOK") ||
           name == QLatin1String("IDCANCEL");
}

}  // namespace

void ApplyFormTexts(QWidget* form) {
    if (!form) return;
    if (form->objectName().startsWith(QLatin1String("IDD_"))) {
        QString caption = Text(form->objectName());
        if (!caption.isEmpty()) form->setWindowTitle(caption);
    }
    // findChildren searches recursively, so controls inside group boxes and nested panels are
    // reached too.
    const QList<QWidget*> children = form->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QString name = child->objectName();
        if (!IsControlKey(name)) continue;
        QString text = Text(name);
        if (text.isEmpty()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(child))
            label->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            group->setTitle(text);
    }
}

}  // namespace talvo::qt
