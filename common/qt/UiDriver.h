#pragma once
// Drives a program's windows the way its operator does, for the window tests and journeys of
// both programs: clicks and key presses on the real widgets, right-clicks delivered through
// the window system (so a widget gets its context-menu event and runs its menu), menu choices
// by mouse or keys, the close box, and a script that answers the modal windows (dialogs,
// message boxes, menus) the program opens, each one when it shows. Never a fixed sleep: every
// wait is bounded and says what it waited for.
//
//   CModalScript script;
//   script.then(CModalScript::Is<QMenu>(), ChooseEntry("IDM_VIEWLISTKELDRA_REMOVE"))
//         .then(CModalScript::Named("IDS_MSG_REMOVE_SITE"), AnswerBox(QMessageBox::Yes));
//   QCOMPARE(script.run([&] { RightClick(view->viewport(), rowCentre); }), QString());
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QElapsedTimer>
#include <QString>

#include <deque>
#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

namespace talvo::qt {

// Runs the event loop until done() holds; false when timeoutMs passed first.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);

// A left click (or another button) at a point of the widget, the centre when none is given.
void Click(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(QWidget* widget, QPoint at = QPoint());
// A right-click as the window system delivers it: press and release reach the widget's window,
// which turns the press into a context-menu event for the widget under the point. A menu it
// opens runs until it is answered (by a CModalScript), inside this call.
void RightClick(QWidget* widget, QPoint at = QPoint());
// A key press and release on the widget (the window's shortcuts see it first, as they see
// the keyboard's).
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The window system's close request for a top-level window (its close box, Alt+F4).
void PressCloseBox(QWidget* window);

// The named child control of a form (a warning when there is none).
QWidget* Control(QWidget* form, const QString& name);
// The same as the control's own type (null, with the warning, when it is not one).
template <class W>
W* Control(QWidget* form, const QString& name) {
    return qobject_cast<W*>(Control(form, name));
}
// Clicks the named button of a form: a check box on its box, any other button in its middle.
void ClickButton(QWidget* form, const QString& name);
// Empties the named line edit of a form and types the text into it.
void TypeInto(QWidget* form, const QString& name, const QString& text);

// Chooses the action with this object name from an open menu with the keyboard, opening the
// submenu that holds it first; closes the menu when the action is missing or disabled.
void ChooseWithKeys(QMenu* menu, const QString& actionName);
// Chooses the action with this object name from an open menu with the mouse: the submenus on
// its way are opened by clicks on their entries, then the action is clicked. False (and the
// menu closed) when the action is missing or disabled.
bool ChooseWithMouse(QMenu* menu, const QString& actionName);
// Opens a menu of the menu bar with a click on its title and clicks the action with this
// object name in it (or in one of its submenus); false when either is missing or disabled.
bool ChooseFromMenuBar(QMenuBar* bar, const QString& menuName, const QString& actionName);

// Answers the modal windows the code under test opens, in order: each step waits for a window
// its match accepts (the active pop-up menu or modal window), then acts on it. A step that
// sees no such window in time (10 s unless it says) fails the script and closes whatever modal
// window is up.
class CModalScript {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    static constexpr int kStepTimeoutMs = 10000;

    static Match Named(const QString& name);
    template <class W>
    static Match Is() {
        return [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; };
    }

    // A step waits up to timeoutMs for its window (counted from when the step before it ran).
    CModalScript& then(Match match, Act act, int timeoutMs = kStepTimeoutMs);
    // Runs the action that opens the first window and waits until every step ran: the
    // failure, or "" when each window came and was answered.
    QString run(const std::function<void()>& open);

private:
    void schedule();
    void tick();

    struct Step {
        Match match;
        Act act;
        int timeoutMs;
    };
    std::deque<Step> m_steps;
    QElapsedTimer m_clock;
    QString m_failure;
    // Drops a pending tick when the script goes.
    QObject m_context;
};

// Acts for CModalScript steps.
// Closes a message box with the button (OK unless another is named).
CModalScript::Act AnswerBox(QMessageBox::StandardButton button = QMessageBox::Ok);
// Chooses the menu entry with this object name with the keyboard (ChooseWithKeys).
CModalScript::Act ChooseEntry(const QString& actionName);
// Chooses the menu entry with this object name with the mouse (ChooseWithMouse).
CModalScript::Act ClickEntry(const QString& actionName);
// Types the name (or a path) into the name field of an open file dialog (Qt's own, as on a
// desktop without a portal) and clicks its accept button.
CModalScript::Act ChooseFileName(const QString& name);

}  // namespace talvo::qt
