/*
 * Shows a modal warning whose message is the key's text before its last break and whose title is
 * the text after it, with the key as its object name.
 */
#include "manager/ui/WarningBox.h"

#include <QMessageBox>

#include "common/LanguageText.h"

namespace talvo::ui {

void ShowKeyedWarning(QWidget* parent, const std::string& key) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(TextAfterLastBreak(key)),
                    QString::fromStdString(TextBeforeLastBreak(key)), QMessageBox::Ok, parent);
    box.setObjectName(QString::fromStdString(key));
    box.exec();
}

} // namespace talvo::ui
