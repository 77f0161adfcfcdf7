#pragma once
// Driving the manager's windows as the operator does, for window tests: the modal windows a
// step opens are answered by a script that waits for each; menus are opened by a click on
// the menu bar or a right-click and chosen by clicks; controls are clicked and typed into.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <functional>

namespace talvo::ui::input {

// Answers the modal windows (dialogs, message boxes, menus) the code under test opens, in
// order: each step waits for a window it matches, then acts on it. A step that sees no such
// window within 10 s fails the script and closes whatever modal window is up.
class ModalScript {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    static Match Named(const QString& name) {
        return [name](QWidget* w) { return w->objectName() == name; };
    }
    template <class W>
    static Match Is() {
        return [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; };
    }

    ModalScript& then(Match match, Act act) {
        m_steps.push_back({std::move(match), std::move(act)});
        return *this;
    }
    // Runs the action that opens the first window and waits until every step ran: the
    // failure, or "" when each window came and was answered.
    QString run(const std::function<void()>& open) {
        m_clock.start();
        schedule();
        open();
        if (!QTest::qWaitFor([this] { return m_steps.empty(); }, 15000)) return QStringLiteral("steps left undone");
        return m_failure;
    }

private:
    // The context object drops a pending tick when the script goes.
    void schedule() { QTimer::singleShot(10, &m_context, [this] { tick(); }); }
    void tick() {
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
            if (m_clock.elapsed() > 10000) m_failure = QStringLiteral("window left open: ") + w->objectName();
            schedule();
            return;
        }
        if (w && w->isVisible() && m_steps.front().match(w)) {
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            m_clock.restart();
            schedule(); // the act may open a window of its own and wait in it
            step.act(w);
            return;
        }
        if (m_clock.elapsed() > 10000) {
            m_failure = QStringLiteral("no window for step; modal window up: ") + (w ? w->objectName() : "none");
            m_steps.clear();
            schedule();
            return;
        }
        schedule();
    }

    struct Step {
        Match match;
        Act act;
    };
    std::deque<Step> m_steps;
    QElapsedTimer m_clock;
    QString m_failure;
    QObject m_context;
};

template <class W>
W* Child(QWidget* form, const char* name) {
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

// A check box is clicked on its box (its row may be wider than its text); a button in its middle.
inline void Click(QWidget* form, const char* name) {
    QAbstractButton* button = Child<QAbstractButton>(form, name);
    const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

inline void Type(QWidget* form, const char* name, const QString& text) {
    QLineEdit* edit = Child<QLineEdit>(form, name);
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

// Closes a message box with its first button (OK), or with the button of that role.
inline ModalScript::Act Answer(QMessageBox::StandardButton button = QMessageBox::Ok) {
    return [button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
}

// Chooses the command from the grid's context menu (opening its submenu first) with the keyboard.
inline ModalScript::Act Choose(const char* textKey) {
    return [key = QString::fromLatin1(textKey)](QWidget* w) {
        auto* top = qobject_cast<QMenu*>(w);
        QAction* action = top->findChild<QAction*>(key);
        auto* menu = action ? qobject_cast<QMenu*>(action->parent()) : nullptr;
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
    };
}

// Clicks a menu's item; an item that opens a submenu is clicked, then waited for.
inline bool ClickMenuItem(QMenu* menu, QAction* action) {
    if (!menu || !action || !menu->isVisible()) return false;
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return true;
}

// Chooses the item named name (its object name) of an open popup menu by mouse, opening the
// submenus on its way as the operator does.
inline bool ChooseByMouse(QMenu* top, const QString& name) {
    QAction* action = top ? top->findChild<QAction*>(name) : nullptr;
    auto* menu = action ? qobject_cast<QMenu*>(action->parent()) : nullptr;
    if (!action || !menu || !action->isEnabled()) return false;
    if (menu != top) {
        if (!ClickMenuItem(top, menu->menuAction())) return false;
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
    }
    return ClickMenuItem(menu, action);
}

// A step of a script that chooses an item of the open popup menu by mouse; a menu without
// that item (or with it disabled) is closed.
inline ModalScript::Act ChooseItem(const char* name) {
    return [key = QString::fromLatin1(name)](QWidget* w) {
        auto* top = qobject_cast<QMenu*>(w);
        if (!ChooseByMouse(top, key) && top) top->close();
    };
}

// Opens a menu of the window's menu bar by a click on its title and chooses its item action
// (a submenu's item through the submenu) by clicks. What the item opens runs inside.
inline bool ChooseFromMenuBar(QMainWindow* window, QMenu* menu, QAction* action) {
    QMenuBar* bar = window->menuBar();
    const QRect title = bar->actionGeometry(menu->menuAction());
    if (title.isEmpty()) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
    auto* owner = qobject_cast<QMenu*>(action->parent());
    if (owner && owner != menu) {
        if (!ClickMenuItem(menu, owner->menuAction())) return false;
        if (!QTest::qWaitFor([owner] { return owner->isVisible(); }, 5000)) return false;
        return ClickMenuItem(owner, action);
    }
    return ClickMenuItem(menu, action);
}

// A right-click at a point of a widget (the menu it opens runs inside). It goes to the
// widget's window, as the platform delivers it: only that way does Qt turn it into the
// context-menu request that opens the widget's menu.
inline void RightClick(QWidget* widget, const QPoint& at) {
    QWidget* top = widget->window();
    const QPoint inWindow = widget->mapTo(top, at);
    QTest::mouseMove(top->windowHandle(), inWindow);
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, inWindow);
}

}  // namespace talvo::ui::input
