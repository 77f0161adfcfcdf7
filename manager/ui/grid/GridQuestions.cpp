/*
 * Each call builds a modal message box on the stack with the given caption and message, names it
 * by the text key so tests can find it, parents it to the owner while that still exists, and
 * blocks in exec until the box closes.
 */
#include "manager/ui/grid/GridQuestions.h"

#include <QMessageBox>

namespace talvo::ui {

bool CGridQuestions::Ask(const std::string& textKey, const std::string& message, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(message),
                    QMessageBox::Yes | QMessageBox::No, m_owner);
    box.setObjectName(QString::fromStdString(textKey));
    // Yes is preselected; any other way of closing the box returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void CGridQuestions::Tell(const std::string& textKey, const std::string& message, const std::string& caption) {
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(message),
                    QMessageBox::Ok, m_owner);
    box.setObjectName(QString::fromStdString(textKey));
    box.exec();
}

} // namespace talvo::ui
