/*
 * Implements the pages' combo-box selection and their two kinds of message box: a window-modal
 * message that does not block and is not repeated while the same text is up, and a blocking Yes/No
 * question.
 */
#include "utility/ui/pages/PageTexts.h"

#include <QComboBox>
#include <QMessageBox>

#include "common/qt/DialogParent.h"

namespace talvo {

void SelectItem(QComboBox* box, int index) {
    // Any index outside 0 to count-1 becomes -1, which clears the selection instead of selecting a
    // wrong item.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

void ShowPageMessage(QWidget* parent, const PageMessage& message) {
    const QString text = ToQt(message.text);
    QWidget* window = qt::DialogParent(parent);
    // If a message with the same text is already visible, it is raised instead of opening a second
    // one; the match uses the text only, not the caption or kind.
    if (window)
        for (QMessageBox* open : window->findChildren<QMessageBox*>(QStringLiteral("pageMessage")))
            if (open->isVisible() && open->text() == text) {
                open->raise();
                return;
            }
    auto* box = new QMessageBox(message.warning ? QMessageBox::Warning : QMessageBox::Information,
                                ToQt(message.caption), text, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("pageMessage"));
    // The box is shown without exec, so it deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
}

bool AskPageQuestion(QWidget* parent, const PageMessage& question) {
    QMessageBox box(QMessageBox::Question, ToQt(question.caption), ToQt(question.text),
                    QMessageBox::Yes | QMessageBox::No, qt::DialogParent(parent));
    box.setObjectName(QStringLiteral("questionBox"));
    // No is the default, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace talvo
