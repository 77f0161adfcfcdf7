#pragma once
// A monkey run of a program's real window: random but valid input (clicks and double clicks on
// visible widgets, right-clicks and their menus, the menu bar's menus, keys, typed text,
// dialogs and message boxes answered or closed) chosen by a seeded CMonkeyPlan and sent with
// the UiDriver helpers, while the program's world changes (simulated controllers fail,
// restart and change; another manager saves). The window thread's longest stall is measured
// and reported; a window thread that stops altogether ends the run with a word. A program
// that ends by its own command (exit, a language change) is started again, as its operator
// would.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "common/MonkeyPlan.h"

namespace talvo::qt {

struct MonkeyProgram {
    // Menu entries (object names) never chosen: they reach outside the run's sandbox, such as
    // a desktop's file manager.
    QStringList skippedActions;
    // Texts typed now and then besides the plan's own: the addresses of the run's controllers.
    std::vector<std::string> texts;
    // The folder a file dialog is pointed at: names are typed there, never browsed to.
    QString fileFolder;
    // Starts the program and returns its main window, shown; null when it did not start.
    std::function<QWidget*()> start;
    // Ends the program: its objects are destroyed.
    std::function<void()> stop;
    // Changes the world around the program, called every worldPeriodMs with a plan of its own.
    int worldPeriodMs = 2000;
    std::function<void(CMonkeyPlan&, CMonkeyTally&)> changeWorld;
};

// Drives one window with the plan's input, one input a step.
class CMonkey {
public:
    CMonkey(CMonkeyPlan& plan, CMonkeyTally& tally, const MonkeyProgram& program, bool trace);
    void SetWindow(QWidget* window) { m_window = window; }
    // One input: to the open menu, to the dialog up, or to the main window.
    void Step();
    // Leaves the open menu or dialog, if any: true while one is up.
    bool LeaveOpenWindow();
    const std::string& LastInput() const { return m_lastInput; }
    int Depth() const { return m_depth; }

private:
    void OnPopup(QWidget* popup);
    void OnDialog(QWidget* dialog);
    void OnFileDialog(QWidget* dialog);
    void OnWindow(QWidget* window);
    void OnWidgets(QWidget* root, MonkeyInput input);
    void Leave(QWidget* window);
    // Counts the input and keeps it, with its detail, as the last one.
    void Note(const std::string& what, QWidget* target, const std::string& detail = std::string());

    CMonkeyPlan& m_plan;
    CMonkeyTally& m_tally;
    const MonkeyProgram& m_program;
    bool m_trace;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_dialog;  // the dialog the steps count for
    int m_dialogSteps = 0;
    QPointer<QWidget> m_popup;  // the menu the choices count for
    int m_popupSteps = 0;
    int m_depth = 0;
    int m_fileNames = 0;
    std::string m_lastInput = "(none yet)";
};

// Runs the program under the monkey for the minutes of the arguments ("--minutes N --seed S
// [--stall-limit MS] [--trace]"); prints the figures. 0 when the program neither stalled
// beyond the limit nor failed to start; 2 for wrong arguments.
int RunMonkey(const char* name, const std::vector<std::string>& args, MonkeyProgram& program);

}  // namespace talvo::qt
