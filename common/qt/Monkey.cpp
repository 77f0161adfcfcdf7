/*
 * Drives a Qt program with seeded random input for a set time, to find hangs and long stalls of
 * the window thread. RunMonkey parses the options, starts the program and chains a single-shot
 * timer that calls CMonkey::Step every 30 ms. Step looks at what is open now (a pop-up, a modal
 * dialog, another active window, else the main window) and sends it one input, drawing every
 * choice from the CMonkeyPlan. A 10 ms pulse timer measures stalls and feeds the hang watches,
 * while a second plan drives the program's changeWorld hook. A program that quits is started again
 * until the deadline.
 */
#include "common/qt/Monkey.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include "common/qt/UiDriver.h"

namespace talvo::qt {

namespace {

using namespace std::chrono_literals;

constexpr int kStepMs = 30;             // between two inputs
// Step counts its own nesting, since an input that opens a modal window runs a nested event loop
// in which the step timer calls Step again.
constexpr int kMaxDepth = 4;            // windows opened from windows before the monkey only leaves
constexpr int kStubbornDialogSteps = 60;  // a dialog still up after this many inputs is closed
constexpr int kStubbornPopupSteps = 6;    // a menu still up after this many choices is left
constexpr int kMaxTextLength = 200;

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
};
// The Key input draws one entry from this table.
const Key kKeys[] = {
    {Qt::Key_Tab, Qt::NoModifier},      {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Up, Qt::NoModifier},
    {Qt::Key_Down, Qt::NoModifier},     {Qt::Key_Left, Qt::NoModifier},       {Qt::Key_Right, Qt::NoModifier},
    {Qt::Key_Return, Qt::NoModifier},   {Qt::Key_Escape, Qt::NoModifier},     {Qt::Key_Space, Qt::NoModifier},
    {Qt::Key_Delete, Qt::NoModifier},   {Qt::Key_Backspace, Qt::NoModifier},  {Qt::Key_Home, Qt::NoModifier},
    {Qt::Key_End, Qt::NoModifier},      {Qt::Key_PageUp, Qt::NoModifier},     {Qt::Key_PageDown, Qt::NoModifier},
    {Qt::Key_F1, Qt::NoModifier},       {Qt::Key_F2, Qt::NoModifier},         {Qt::Key_F5, Qt::NoModifier},
    {Qt::Key_F10, Qt::NoModifier},      {Qt::Key_A, Qt::ControlModifier},     {Qt::Key_C, Qt::ControlModifier},
    {Qt::Key_V, Qt::ControlModifier},   {Qt::Key_X, Qt::ControlModifier},     {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_N, Qt::ControlModifier},   {Qt::Key_O, Qt::ControlModifier},     {Qt::Key_S, Qt::ControlModifier},
    {Qt::Key_F, Qt::AltModifier},       {Qt::Key_Menu, Qt::NoModifier},       {Qt::Key_1, Qt::NoModifier},
    {Qt::Key_A, Qt::NoModifier},
};

std::string Describe(QWidget* w) {
    if (!w) return "nothing";
    QString name = w->objectName();
    // Unnamed widgets are described by class name, e.g. "QPushButton in " followed by the name of
    // the window it sits in.
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    QWidget* top = w->window();
    if (top && top != w) {
        QString topName = top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                        : top->objectName();
        name += QStringLiteral(" in ") + topName;
    }
    return name.toStdString();
}

// The widgets of the window that take input now: shown, enabled, big enough to point at, of
// this window (not of a window of their own).
std::vector<QWidget*> Offered(QWidget* root) {
    std::vector<QWidget*> out;
    QWidget* top = root->window();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // The window() test skips widgets of child dialogs and tool windows, which get their own
        // turn when they are active.
        if (!w->isVisible() || !w->isEnabled() || w->window() != top) continue;
        // Widgets under 2 pixels wide or high are left out, so the click point computed in
        // OnWidgets stays inside every widget offered.
        if (w->width() < 2 || w->height() < 2) continue;
        out.push_back(w);
    }
    return out;
}

bool TakesText(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QTextEdit*>(w)) return !edit->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
    return false;
}

// Types the text key by key; a character beyond ASCII (Korean) comes as the key event's text,
// as a keyboard's input method commits it.
void TypeText(QWidget* widget, const QString& text) {
    // A key may close or delete the widget; the QPointer then turns null and the rest of the text
    // is dropped.
    QPointer<QWidget> alive(widget);
    for (const QChar c : text) {
        if (!alive) return;
        if (c.unicode() < 0x80) {
            // ASCII is typed as an ordinary key click with its key code.
            QTest::keyClick(alive, static_cast<char>(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, alive, Qt::Key_unknown, QString(c), Qt::NoModifier);
            if (alive) QTest::sendKeyEvent(QTest::Release, alive, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

}  // namespace

CMonkey::CMonkey(CMonkeyPlan& plan, CMonkeyTally& tally, const MonkeyProgram& program, bool trace)
    : m_plan(plan), m_tally(tally), m_program(program), m_trace(trace) {}

void CMonkey::Note(const std::string& what, QWidget* target, const std::string& detail) {
    m_tally.Note(what);
    m_lastInput = what + (detail.empty() ? "" : " " + detail) + " on " + Describe(target);
    if (m_trace) {
        // The trace is indented two spaces per nesting level.
        std::printf("%*s%s\n", m_depth * 2, "", m_lastInput.c_str());
        std::fflush(stdout);
    }
}

void CMonkey::Step() {
    // The counter drops again on every return path, including after a nested event loop inside
    // this step has returned.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_depth);
    // Beyond kMaxDepth windows opened from windows, the step only tries to close the top one, so
    // nesting cannot grow without end.
    if (m_depth > kMaxDepth) {
        LeaveOpenWindow();
        return;
    }
    // A pop-up takes input before a modal dialog, which comes before a non-modal active window and
    // then the main window; if none qualifies, the step does nothing.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        OnPopup(popup);
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        OnDialog(modal);
    } else if (QWidget* active = QApplication::activeWindow(); active && active != m_window && active->isVisible()) {
        OnDialog(active);  // a dialog without modality
    } else if (m_window && m_window->isVisible()) {
        OnWindow(m_window);
    }
}

// Returns true when it tried to close something and false when no pop-up or modal window is open;
// RunMonkey uses false to know that the deadline may end the run.
bool CMonkey::LeaveOpenWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        // A pop-up goes on Escape; one that does not, as on a click outside it.
        Note("leave", popup);
        PressKey(popup, Qt::Key_Escape);
        if (QApplication::activePopupWidget() == popup) popup->close();
        return true;
    }
    QWidget* open = QApplication::activeModalWidget();
    if (!open) return false;
    Note("leave", open);
    PressKey(open->focusWidget() ? open->focusWidget() : open, Qt::Key_Escape);
    // A window that does not go on Escape is closed through the window system.
    if (QApplication::activeModalWidget() == open && open->isVisible()) PressCloseBox(open);
    return true;
}

void CMonkey::OnPopup(QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    if (!menu) {
        // The list of a combo box, or another pop-up: keys only.
        static const int keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape};
        Note("pop-up key", popup);
        // e.g. Return on a combo box's list chooses the highlighted item, and Escape closes the
        // list.
        PressKey(popup->focusWidget() ? popup->focusWidget() : popup, keys[m_plan.Pick(4)]);
        return;
    }
    // A new menu restarts the count; the same menu still open after more than six choices is left.
    if (menu != m_popup) {
        m_popup = menu;
        m_popupSteps = 0;
    }
    if (++m_popupSteps > kStubbornPopupSteps) {
        // Its entries did not take the clicks (a menu beyond the screen's edge): left.
        LeaveOpenWindow();
        return;
    }
    std::vector<QAction*> entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible() && action->isEnabled() &&
            !m_program.skippedActions.contains(action->objectName()))
            entries.push_back(action);
    // A menu with no choosable entry (all disabled, hidden or listed in skippedActions) is always
    // escaped; otherwise the plan sometimes escapes it anyway.
    if (entries.empty() || m_plan.Chance(12)) {
        Note("menu escape", menu);
        PressKey(menu, Qt::Key_Escape);
        return;
    }
    QAction* action = entries[static_cast<std::size_t>(m_plan.Pick(static_cast<int>(entries.size())))];
    m_tally.Note("menu entry");
    // Named leaf entries are sometimes reached by keys through ChooseWithKeys; an entry with a
    // submenu is always clicked so that the submenu opens.
    if (!action->menu() && !action->objectName().isEmpty() && m_plan.Chance(30)) {
        m_lastInput = "menu keys to " + action->objectName().toStdString();
        if (m_trace) std::printf("%*s%s\n", m_depth * 2, "", m_lastInput.c_str());
        ChooseWithKeys(menu, action->objectName());
        return;
    }
    // From the third step in the same menu on, a leaf entry is highlighted and chosen with Return.
    if (!action->menu() && m_popupSteps > 2) {
        // A click that did not choose: the entry is highlighted and chosen with Return.
        m_lastInput = "menu return on " + action->text().toStdString();
        if (m_trace) std::printf("%*s%s\n", m_depth * 2, "", m_lastInput.c_str());
        menu->setActiveAction(action);
        PressKey(menu, Qt::Key_Return);
        return;
    }
    m_lastInput = "menu click on " + (action->objectName().isEmpty() ? action->text() : action->objectName()).toStdString();
    if (m_trace) std::printf("%*s%s\n", m_depth * 2, "", m_lastInput.c_str());
    // The click goes to the centre of the entry's rectangle in the menu.
    Click(menu, menu->actionGeometry(action).center());
}

void CMonkey::OnDialog(QWidget* dialog) {
    // m_dialogSteps counts inputs into the same dialog, and any other dialog resets it.
    if (dialog != m_dialog) {
        m_dialog = dialog;
        m_dialogSteps = 0;
    }
    ++m_dialogSteps;
    // File dialogs and message boxes are dealt with before the stubborn-dialog limit, so they
    // never reach it.
    if (qobject_cast<QFileDialog*>(dialog)) {
        OnFileDialog(dialog);
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        // A message box mostly gets a click on one of its buttons; otherwise one of Leave's ways
        // out.
        if (!buttons.isEmpty() && m_plan.Chance(80)) {
            QAbstractButton* button = buttons[m_plan.Pick(static_cast<int>(buttons.size()))];
            Note("answer", button);
            Click(button);
        } else {
            Leave(box);
        }
        return;
    }
    if (m_dialogSteps > kStubbornDialogSteps) {
        // Neither keys nor the close box ended it: noted, and closed so that the run goes on.
        Note("stubborn dialog closed", dialog);
        dialog->close();
        return;
    }
    // The plan picks this step's input from how many inputs the dialog has had; Leave closes the
    // dialog, and any other input goes to its widgets.
    const MonkeyInput input = m_plan.NextInputInDialog(m_dialogSteps);
    if (input == MonkeyInput::Leave)
        Leave(dialog);
    else
        OnWidgets(dialog, input);
}

void CMonkey::OnFileDialog(QWidget* dialog) {
    // File dialogs could reach any file of the computer: the monkey only types names in its
    // own folder, or cancels.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Cancelled when there is no field named fileNameEdit, when the plan says so, or from the
    // third input on, so a typed name that did not close the dialog is not tried again and again.
    if (!name || m_plan.Chance(50) || m_dialogSteps > 2) {
        Note("file dialog cancelled", dialog);
        PressKey(dialog, Qt::Key_Escape);
        return;
    }
    // Names rotate among monkey0.xml to monkey3.xml in the program's fileFolder, so saves write at
    // most four files there.
    const QString path = m_program.fileFolder + QStringLiteral("/monkey%1.xml").arg(m_fileNames++ % 4);
    Note("file name typed", dialog);
    name->setFocus();
    // Ctrl+A selects whatever the field held, so the typed path replaces it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    PressKey(name, Qt::Key_Return);
}

void CMonkey::Leave(QWidget* window) {
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    // Escape, Return or the window system's close box, as the plan picks.
    switch (m_plan.Pick(3)) {
        case 0:
            Note("escape", window);
            PressKey(focus, Qt::Key_Escape);
            break;
        case 1:
            Note("return", window);
            PressKey(focus, Qt::Key_Return);
            break;
        default:
            Note("close box", window);
            PressCloseBox(window);
            break;
    }
}

void CMonkey::OnWindow(QWidget* window) {
    const MonkeyInput input = m_plan.NextInput();
    // Only the MenuBar input is handled here; every other input goes to the window's widgets.
    if (input != MonkeyInput::MenuBar) {
        OnWidgets(window, input);
        return;
    }
    QMenuBar* bar = window->findChild<QMenuBar*>();
    std::vector<QAction*> titles;
    if (bar)
        for (QAction* action : bar->actions())
            if (action->menu() && action->isVisible() && action->isEnabled()) titles.push_back(action);
    // A window without a menu bar, or whose menu titles are all hidden or disabled, gets a key
    // instead.
    if (titles.empty()) {
        OnWidgets(window, MonkeyInput::Key);
        return;
    }
    QAction* title = titles[static_cast<std::size_t>(m_plan.Pick(static_cast<int>(titles.size())))];
    Note("menu bar", title->menu());
    // Clicking a title opens its menu as a pop-up, which the next Step handles in OnPopup.
    Click(bar, bar->actionGeometry(title).center());
}

void CMonkey::OnWidgets(QWidget* root, MonkeyInput input) {
    const std::vector<QWidget*> offered = Offered(root);
    // Text goes to a random editable widget; with no editor among the offered widgets, the input
    // becomes a key.
    if (input == MonkeyInput::Text) {
        std::vector<QWidget*> editors;
        for (QWidget* w : offered)
            if (TakesText(w)) editors.push_back(w);
        if (!editors.empty()) {
            QWidget* editor = editors[static_cast<std::size_t>(m_plan.Pick(static_cast<int>(editors.size())))];
            std::string text = m_plan.Text();
            if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
            Note("text", editor);
            QPointer<QWidget> alive(editor);
            Click(editor);
            // The QPointer guards each further input, since the click may close the editor's
            // window.
            if (alive && m_plan.Chance(50)) PressKey(alive, Qt::Key_A, Qt::ControlModifier);
            if (alive) TypeText(alive, QString::fromStdString(text));
            return;
        }
        input = MonkeyInput::Key;
    }
    if (input == MonkeyInput::Key) {
        QWidget* target = QApplication::focusWidget();
        // Keys go to the focused widget if it belongs to this window; otherwise to a random
        // offered widget, or to the window itself when none is offered.
        if (!target || target->window() != root->window())
            target = offered.empty() ? root : offered[static_cast<std::size_t>(m_plan.Pick(static_cast<int>(offered.size())))];
        const Key& key = kKeys[m_plan.Pick(static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0])))];
        Note("key", target, QKeySequence(key.key | key.modifiers).toString().toStdString());
        PressKey(target, key.key, key.modifiers);
        return;
    }
    if (offered.empty()) return;
    // Controls that take the focus are what an operator aims at; the rest is hit now and then.
    std::vector<QWidget*> aimed;
    for (QWidget* w : offered)
        if (w->focusPolicy() != Qt::NoFocus) aimed.push_back(w);
    // Focusable controls are the pool most of the time; otherwise every offered widget is.
    const std::vector<QWidget*>& from = !aimed.empty() && m_plan.Chance(70) ? aimed : offered;
    QWidget* target = from[static_cast<std::size_t>(m_plan.Pick(static_cast<int>(from.size())))];
    // The point lies inside the widget and off its left and top edges: x runs from 1 to width - 1,
    // e.g. 1 to 79 for an 80-pixel button.
    const QPoint at(1 + m_plan.Pick(target->width() - 1), 1 + m_plan.Pick(target->height() - 1));
    switch (input) {
        case MonkeyInput::DoubleClick:
            Note("double-click", target);
            DoubleClick(target, at);
            break;
        case MonkeyInput::RightClick:
            Note("right-click", target);
            RightClick(target, at);
            break;
        default:
            Note("click", target);
            Click(target, at);
            break;
    }
}

namespace {
// The window thread's stack on standard error, as gdb sees it from outside the process.
void WriteWindowThreadStack() {
    // Attaches gdb to this very process in batch mode, prints the top 40 frames of thread 1, the
    // window thread, and keeps only the frame lines, sent to standard error.
    const std::string command = "gdb -p " + std::to_string(getpid()) +
                                " -batch -nx -ex 'thread 1' -ex 'bt 40' 2>/dev/null | grep '^#' >&2";
    // Flushed first so that the monkey's own message comes before gdb's output.
    std::fflush(stderr);
    // The pipeline's status is grep's, so a missing gdb, or one that printed no frames, leads to
    // the note.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "  (no stack: gdb is needed)\n");
}
}  // namespace

int RunMonkey(const char* name, const std::vector<std::string>& args, MonkeyProgram& program) {
    MonkeyOptions options;
    std::string error;
    if (!ParseMonkeyArgs(args, options, error)) {
        std::fprintf(stderr,
                     "%s-monkey: %s\nusage: %s-monkey --minutes N --seed S [--stall-limit MS] [--stall-stacks MS] "
                     "[--trace]\n",
                     name, error.c_str(), name);
        // The exit status is 2 for bad arguments, 1 for a failed start or a failed run, and 0
        // otherwise.
        return 2;
    }
    CMonkeyPlan plan(options.seed);
    for (const std::string& text : program.texts) plan.AddText(text);
    // The world plan takes the same seed mixed with a fixed constant, so its sequence differs from
    // the input plan's while the whole run still repeats for the same seed.
    CMonkeyPlan world(options.seed ^ 0x9E3779B97F4A7C15ull);
    CMonkeyTally tally;
    CMonkey monkey(plan, tally, program, options.trace);
    std::printf("%s monkey: seed %llu, %.1f minutes\n", name, static_cast<unsigned long long>(options.seed),
                options.minutes);
    std::fflush(stdout);

    QWidget* window = program.start();
    if (!window) {
        std::fprintf(stderr, "%s-monkey: the program did not start\n", name);
        return 1;
    }
    monkey.SetWindow(window);

    // The window thread's pulse: the stall figure, and the watch that ends a hung run.
    std::mutex lastLock;
    // lastInput is a copy of the monkey's last input, refreshed by the pulse and read by the watch
    // callbacks under lastLock.
    std::string lastInput = monkey.LastInput();
    // The hang watch waits at least 30 seconds, or three times the stall limit if that is longer;
    // e.g. a 15000 ms limit gives 45 s.
    const auto hangLimit = std::max<std::chrono::milliseconds>(30s, options.stallLimit * 3);
    // When the pulse has not fed the watch for that long, the callback reports the last input and
    // aborts the whole process.
    CHangWatch hang(hangLimit, [&] {
        std::lock_guard<std::mutex> lock(lastLock);
        std::fprintf(stderr, "%s-monkey: the window thread has not run for %lld s; the last input was %s\n", name,
                     static_cast<long long>(hangLimit.count() / 1000), lastInput.c_str());
        std::fflush(stderr);
        std::abort();
    });
    std::unique_ptr<CHangWatch> stacks;
    // Stack dumps come only when --stall-stacks gave a positive time.
    if (options.stackAfter.count() > 0)
        stacks = std::make_unique<CHangWatch>(
            options.stackAfter,
            [&] {
                {
                    std::lock_guard<std::mutex> lock(lastLock);
                    std::fprintf(stderr, "%s-monkey: the window thread has not run for %lld ms after %s:\n", name,
                                 static_cast<long long>(options.stackAfter.count()), lastInput.c_str());
                }
                WriteWindowThreadStack();
            },
            CHangWatch::Calls::EachStall);
    CStallMeter stall(10ms);
    QTimer pulse;
    // Runs every 10 ms on the window thread, so a late tick shows up as a stall, charged to the
    // last input.
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        stall.Tick(CStallMeter::Clock::now(), monkey.LastInput());
        hang.Tick();
        if (stacks) stacks->Tick();
        std::lock_guard<std::mutex> lock(lastLock);
        lastInput = monkey.LastInput();
    });
    pulse.start(10);

    QTimer worldTimer;
    QObject::connect(&worldTimer, &QTimer::timeout, [&] {
        if (program.changeWorld) program.changeWorld(world, tally);
    });
    // The program's changeWorld hook is called every worldPeriodMs with the world plan, so its
    // changes also repeat from the seed.
    worldTimer.start(program.worldPeriodMs);

    const auto start = CStallMeter::Clock::now();
    // e.g. --minutes 1.5 gives a deadline 90000 ms after the start.
    const auto deadline = start + std::chrono::milliseconds(static_cast<int64_t>(options.minutes * 60000));
    bool running = true;   // the program is up (not being started again)
    bool finished = false;  // the run is over
    QObject chain;
    std::function<void()> step = [&] {
        // The timer keeps firing inside any nested event loop, so the steps it starts drive the
        // dialog this step opened while Step's depth count grows.
        QTimer::singleShot(kStepMs, &chain, step);  // first: the input may open a window and wait in it
        if (!running || finished) return;
        if (CStallMeter::Clock::now() >= deadline) {
            // After the deadline, each step closes one open window; the run ends only once nothing
            // is left to close and no step is nested, so the exit reaches the outermost loop.
            if (!monkey.LeaveOpenWindow() && monkey.Depth() == 0) {
                finished = true;
                QCoreApplication::exit(0);
            }
            return;
        }
        if (monkey.Depth() == 0 && QApplication::activeModalWidget() == nullptr && !window->isVisible()) {
            // Gone without ending the program's loop (hidden): treated as ended.
            QCoreApplication::exit(0);
            return;
        }
        monkey.Step();
    };
    QTimer::singleShot(kStepMs, &chain, step);

    int status = 0;
    // exec returns either because the run finished or because the program quit its own loop, and
    // in that case the program is started again.
    for (;;) {
        QApplication::exec();
        if (finished) break;
        // The program ended by its own command: started again, as its operator would.
        running = false;
        stall.Pause();
        tally.Note("program restarted");
        // The monkey holds no pointer to the old window while the program is stopped and started.
        monkey.SetWindow(nullptr);
        program.stop();
        window = program.start();
        if (!window) {
            std::fprintf(stderr, "%s-monkey: the program did not start again\n", name);
            status = 1;
            break;
        }
        monkey.SetWindow(window);
        stall.Pause();
        running = true;
    }
    pulse.stop();
    worldTimer.stop();
    program.stop();

    const double minutes = std::chrono::duration<double>(CStallMeter::Clock::now() - start).count() / 60;
    std::printf("%s monkey: seed %llu, %.1f minutes: %s\n", name, static_cast<unsigned long long>(options.seed),
                minutes, tally.Summary().c_str());
    std::printf("%s monkey: longest stall of the window thread %lld ms, after %s\n", name,
                static_cast<long long>(stall.Longest().count()), stall.LongestAfter().c_str());
    // The run fails when the longest stall exceeds --stall-limit, even though nothing hung.
    if (stall.Longest() > options.stallLimit) {
        std::printf("%s monkey: FAILED: the window thread stalled longer than %lld ms\n", name,
                    static_cast<long long>(options.stallLimit.count()));
        status = 1;
    }
    std::fflush(stdout);
    return status;
}

}  // namespace talvo::qt
