#include "common/qt/UiDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace talvo::qt {

namespace {

constexpr int kStepTimeoutMs = CModalScript::kStepTimeoutMs;

QPoint Centre(QWidget* widget, QPoint at) { return at.isNull() ? widget->rect().center() : at; }

// The menu that holds the action with this object name: the menu itself or one of its submenus.
QAction* FindEntry(QMenu* menu, const QString& actionName, QMenu** holder) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == actionName) {
            *holder = menu;
            return action;
        }
        if (QMenu* sub = action->menu())
            if (QAction* found = FindEntry(sub, actionName, holder)) return found;
    }
    return nullptr;
}

// The pointer moves onto the entry (which makes it the menu's active one), then clicks it.
void ClickMenuEntry(QMenu* menu, QAction* action) {
    const QPoint at = menu->actionGeometry(action).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

void Click(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(widget, button, modifiers, Centre(widget, at));
}

void DoubleClick(QWidget* widget, QPoint at) {
    // A press and release, then the second press as the double click and its release.
    const QPoint point = Centre(widget, at);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
}

void RightClick(QWidget* widget, QPoint at) {
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window) {
        qWarning("RightClick: the widget's window is not shown");
        return;
    }
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, widget->mapTo(top, Centre(widget, at)));
}

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(widget, Qt::Key(key), modifiers);
}

void PressCloseBox(QWidget* window) {
    // A top-level window's close goes through the window system interface, as the close box's.
    if (QWindow* handle = window->window()->windowHandle())
        handle->close();
    else
        qWarning("PressCloseBox: the window is not shown");
}

QWidget* Control(QWidget* form, const QString& name) {
    QWidget* w = form->findChild<QWidget*>(name);
    if (!w) qWarning("no control %s", qPrintable(name));
    return w;
}

void ClickButton(QWidget* form, const QString& name) {
    auto* button = qobject_cast<QAbstractButton*>(Control(form, name));
    if (!button) return;
    // A check box's row may be wider than its text: it is clicked on its box.
    const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void TypeInto(QWidget* form, const QString& name, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(Control(form, name));
    if (!edit) return;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void ChooseWithKeys(QMenu* top, const QString& actionName) {
    QMenu* menu = nullptr;
    QAction* action = FindEntry(top, actionName, &menu);
    if (!action || !action->isEnabled() || !menu) {
        top->close();
        return;
    }
    if (menu != top) {
        top->setActiveAction(menu->menuAction());
        QTest::keyClick(top, Qt::Key_Right);
    }
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
}

bool ChooseWithMouse(QMenu* top, const QString& actionName) {
    QMenu* holder = nullptr;
    QAction* action = FindEntry(top, actionName, &holder);
    if (!action || !action->isEnabled()) {
        top->close();
        return false;
    }
    // The submenus from the top one down to the one that holds the action, each opened by a
    // click on its entry in the menu above it.
    QList<QMenu*> chain;
    for (QMenu* m = holder; m && m != top; m = qobject_cast<QMenu*>(m->parentWidget())) chain.prepend(m);
    QMenu* open = top;
    for (QMenu* sub : chain) {
        ClickMenuEntry(open, sub->menuAction());
        if (!WaitFor([sub] { return sub->isVisible(); }, kStepTimeoutMs)) {
            qWarning("ChooseWithMouse: the submenu %s did not open", qPrintable(sub->objectName()));
            return false;
        }
        open = sub;
    }
    ClickMenuEntry(holder, action);
    return true;
}

bool ChooseFromMenuBar(QMenuBar* bar, const QString& menuName, const QString& actionName) {
    QMenu* top = bar->findChild<QMenu*>(menuName);
    if (!top) return false;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top->menuAction()).center());
    if (!WaitFor([top] { return top->isVisible(); }, kStepTimeoutMs)) return false;
    return ChooseWithMouse(top, actionName);
}

CModalScript::Match CModalScript::Named(const QString& name) {
    return [name](QWidget* w) { return w->objectName() == name; };
}

CModalScript& CModalScript::then(Match match, Act act, int timeoutMs) {
    m_steps.push_back({std::move(match), std::move(act), timeoutMs});
    return *this;
}

QString CModalScript::run(const std::function<void()>& open) {
    m_clock.start();
    schedule();
    open();
    int total = 5000;
    for (const Step& step : m_steps) total += step.timeoutMs;
    if (!QTest::qWaitFor([this] { return m_steps.empty(); }, total))
        return QStringLiteral("steps left undone");
    return m_failure;
}

void CModalScript::schedule() { QTimer::singleShot(10, &m_context, [this] { tick(); }); }

void CModalScript::tick() {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!m_failure.isEmpty()) {
        // A failed script closes every window that is still waiting, so the test goes on.
        if (w) w->close();
        schedule();
        return;
    }
    if (m_steps.empty()) {
        // Every step ran; a window that stays up after that would hold the test forever.
        if (!w) return;
        if (m_clock.elapsed() > kStepTimeoutMs) m_failure = QStringLiteral("window left open: ") + w->objectName();
        schedule();
        return;
    }
    if (w && w->isVisible() && m_steps.front().match(w)) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        m_clock.restart();
        schedule();  // the act may open a window of its own and wait in it
        step.act(w);
        return;
    }
    if (m_clock.elapsed() > m_steps.front().timeoutMs) {
        m_failure = QStringLiteral("no window for step; modal window up: ") + (w ? w->objectName() : "none");
        m_steps.clear();
        schedule();
        return;
    }
    schedule();
}

CModalScript::Act AnswerBox(QMessageBox::StandardButton button) {
    return [button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QAbstractButton* answer = box ? box->button(button) : nullptr;
        if (!answer) {
            qWarning("AnswerBox: no such button on %s", qPrintable(w->objectName()));
            w->close();
            return;
        }
        QTest::mouseClick(answer, Qt::LeftButton);
    };
}

namespace {

// A step's act on the open menu; a window that is no menu is closed.
CModalScript::Act OnMenu(std::function<void(QMenu*)> act) {
    return [act = std::move(act)](QWidget* w) {
        if (auto* menu = qobject_cast<QMenu*>(w))
            act(menu);
        else
            w->close();
    };
}

}  // namespace

CModalScript::Act ChooseEntry(const QString& actionName) {
    return OnMenu([actionName](QMenu* menu) { ChooseWithKeys(menu, actionName); });
}

CModalScript::Act ClickEntry(const QString& actionName) {
    return OnMenu([actionName](QMenu* menu) { ChooseWithMouse(menu, actionName); });
}

CModalScript::Act ChooseFileName(const QString& name) {
    return [name](QWidget* w) {
        auto* field = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* accept = nullptr;
        if (buttons)
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = b;
        if (!field || !accept) {
            qWarning("ChooseFileName: %s is no file dialog with a name field", qPrintable(w->objectName()));
            w->close();
            return;
        }
        // Typing a path selects in the dialog's list each folder it passes; only while the
        // name field has the focus does the next key let go of the last one, so the dialog
        // must be the active window first (or the click would open a folder, not choose).
        if (!QTest::qWaitForWindowActive(w, 5000)) qWarning("ChooseFileName: the file dialog did not become active");
        field->setFocus();
        if (!WaitFor([field] { return field->hasFocus(); }, 5000))
            qWarning("ChooseFileName: the name field did not take the focus");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
        // Typing a path opens the name field's completion list, which would take the click on
        // the button for itself (a click outside a pop-up only closes it): Escape closes it
        // first, as a person does before clicking.
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
        if (field->text() != name)
            qWarning("ChooseFileName: the name field holds %s, not %s", qPrintable(field->text()), qPrintable(name));
        QTest::mouseClick(accept, Qt::LeftButton);
        if (w->isVisible()) qWarning("ChooseFileName: the file dialog is still open after choosing %s", qPrintable(name));
    };
}

}  // namespace talvo::qt
