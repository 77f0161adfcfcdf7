#include "manager/ui/grid/GridQuestions.h"

#include <QMessageBox>

namespace talvo::ui {

bool CGridQuestions::Ask(const std::string& message, const std::string& caption) {
    return QMessageBox::question(m_owner, QString::fromStdString(caption), QString::fromStdString(message),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace talvo::ui
