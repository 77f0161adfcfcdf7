/*
 * Lets the HH:mm:ss time field take typed digits and colons through dialogs::TypeIntoTime,
 * rewriting the text and the cursor. Every other key keeps QTimeEdit's behaviour.
 */
#include "manager/ui/TypedTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "manager/dialogs/TimeTyping.h"

namespace talvo::ui {

namespace {
const QString kFormat = QStringLiteral("HH:mm:ss");
}

CTypedTimeEdit::CTypedTimeEdit(QWidget* parent) : QTimeEdit(parent) { setDisplayFormat(kFormat); }

void CTypedTimeEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A key with Ctrl, Alt or Meta, a key that is not a single digit or colon, or any key in a
    // read-only field goes to QTimeEdit unchanged.
    if (!plain || typed.size() != 1 || !(typed[0].isDigit() || typed[0] == QLatin1Char(':')) || isReadOnly()) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    QLineEdit* field = lineEdit();
    // A selected section (after Tab) is typed over from its start.
    const int cursor = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const dialogs::TimeTyping out =
        dialogs::TypeIntoTime(field->text().toStdString(), cursor, typed[0].toLatin1());
    // A refused key is still accepted, so it changes nothing.
    if (!out.accepted) return;
    // A text that is not a valid time, such as 25:00:00, leaves the time unchanged, but the cursor
    // still moves.
    const QTime time = QTime::fromString(QString::fromStdString(out.text), kFormat);
    if (time.isValid() && time != this->time()) setTime(time);
    field->deselect();
    field->setCursorPosition(out.cursor);
}

}  // namespace talvo::ui
