/*
 * Builds the window-modal OK box described in the header and returns it while it is still showing.
 */
#include "manager/ui/InetMessageBox.h"

namespace talvo::ui {

QMessageBox* OpenMessageBox(QWidget* parent, QMessageBox::Icon icon, const std::string& textKey,
                            const std::string& text) {
    auto* box = new QMessageBox(icon, QString::fromStdString(TextAfterLastBreakOf(text)),
                                QString::fromStdString(TextBeforeLastBreakOf(text)), QMessageBox::Ok, parent);
    box->setObjectName(QString::fromStdString(textKey));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // WA_DeleteOnClose makes the returned pointer dangle once the box closes.
    return box;
}

}  // namespace talvo::ui
