#include "common/qt/UiDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace talvo::qt {

namespace {

constexpr int kStepTimeoutMs = 10000;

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

bool ChooseFromMenuBar(QMenuBar* bar, const QString& menuName, const QString& actionName) {
    QMenu* top = bar->findChild<QMenu*>(menuName);
    if (!top) return false;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top->menuAction()).center());
    if (!WaitFor([top] { return top->isVisible(); }, kStepTimeoutMs)) return false;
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
        QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, open->actionGeometry(sub->menuAction()).center());
        if (!WaitFor([sub] { return sub->isVisible(); }, kStepTimeoutMs)) return false;
        open = sub;
    }
    QTest::mouseClick(holder, Qt::LeftButton, Qt::NoModifier, holder->actionGeometry(action).center());
    return true;
}

CModalScript::Match CModalScript::Named(const QString& name) {
    return [name](QWidget* w) { return w->objectName() == name; };
}

CModalScript& CModalScript::then(Match match, Act act) {
    m_steps.push_back({std::move(match), std::move(act)});
    return *this;
}

QString CModalScript::run(const std::function<void()>& open) {
    m_clock.start();
    schedule();
    open();
    if (!QTest::qWaitFor([this] { return m_steps.empty(); }, kStepTimeoutMs + 5000))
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
    if (m_clock.elapsed() > kStepTimeoutMs) {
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

CModalScript::Act ChooseEntry(const QString& actionName) {
    return [actionName](QWidget* w) {
        if (auto* menu = qobject_cast<QMenu*>(w))
            ChooseWithKeys(menu, actionName);
        else
            w->close();
    };
}

}  // namespace talvo::qt
