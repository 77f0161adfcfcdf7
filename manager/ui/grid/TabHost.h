#pragma once
// The main view: one status grid tab per tab of the project, in project order. It runs the
// grids' commands, because adding, renaming and removing anything moves the keys of every tab:
// after each such edit all grids and the error pane take their new keys and the project is saved.
// While a grid's menu, question or dialog is open the grids are held: a project reload waits
// for it to close, and the command finds what it was meant for again by name, or tells the
// operator it is gone. Without tabs, the area says what to do next and its right-click offers
// a new tab.
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "manager/alerts/AlertCommands.h"
#include "manager/grid/GridCommands.h"
#include "manager/grid/GridDialogs.h"
#include "manager/grid/ViewReloadGate.h"
#include "manager/model/Data.h"
#include "manager/ui/grid/StatusGridModel.h"

class QLabel;
class QMenu;

namespace talvo::ui {

class CErrorPane;
class CLogPane;
class CStatusGridView;

struct TabHostContext {
    GridServices grid;
    CData& data;
    // Saves the project after an edit (reports its own failure); may be empty.
    std::function<int()> save;
    // The property dialogs, the yes/no question and notices; without them those commands do nothing.
    grid::IGridDialogs* dialogs = nullptr;
    // Starts the setup program for a site's address (1 when it started); may be empty.
    std::function<int(const std::string& address)> launchSetup;
    // Acknowledgements and maintenance from the grid's menu; without them it offers none.
    alerts::CAlertCenter* alerts = nullptr;
    alerts::IAlertDialogs* alertDialogs = nullptr;
};

class CTabHost : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kTabStripNewModel = 401;

    CTabHost(TabHostContext context, CErrorPane* errorPane, CLogPane* logPane, QWidget* parent = nullptr);
    ~CTabHost() override;

    // The project's view as project operations change it; both wait while a grid's menu,
    // question or dialog is open.
    void ClearView();
    void RebuildView();
    // A project was opened: one tab per model, none activated.
    void CreateAllTabs();
    // A grid for the model at this position, added at the end of the strip.
    CStatusGridView* CreateTab(int model, bool activate);
    // The project was closed: every tab goes (their links disconnect); the panes are emptied.
    void CloseAllTabs();
    // The empty area's text follows the open project (called when it was opened or closed).
    void UpdateHint();

    // The property dialogs and the question (null: those commands do nothing).
    void SetDialogs(grid::IGridDialogs* dialogs) { m_context.dialogs = dialogs; }

    void NewTab();
    // Selects the row with this key in its tab, activates that tab and takes the focus.
    bool SelectSite(uint32_t key);
    // System power off to every site of every tab that has a link; the number of sites.
    int ShutDownAll();
    // The rooms' alarm marks changed: the grids draw them again.
    void AlarmMarksChanged();
    // Selects a room's row by its names (a notification's action); false when it is not there.
    bool SelectRoom(const alerts::RoomName& room);
    // Runs a grid command for the view's selection now.
    void RunCommand(CStatusGridView* view, int command);

    int ViewCount() const;
    CStatusGridView* View(int position) const;
    CStatusGridView* ActiveView() const;
    // The tab strip's menu (command 401), or null while no project is open.
    QMenu* BuildTabStripMenu(QWidget* parent);
    // The text shown while there is no tab (null once there is one).
    QLabel* Hint() const;
    // Whether a reload waits for a grid's menu, question or dialog to close.
    bool ReloadWaiting() const { return m_gate.Stale(); }

signals:
    // A word for the status bar (what a control command reached).
    void statusMessage(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    // What a command chosen now works on: the view's selection, and its names.
    struct Chosen {
        grid::GridSelection selection;
        grid::GridTarget target;
    };
    Chosen ChosenIn(CStatusGridView* view) const;
    // The grid's context menu at the point, and the command chosen from it.
    void RunGridMenu(CStatusGridView* view, const QPoint& globalPos);
    // The column titles' menu of a view (the link-health column), held from reloads.
    void RunHeaderMenu(CStatusGridView* view, const QPoint& globalPos);
    void RunCommand(CStatusGridView* view, int command, const Chosen& chosen);
    // The target in the project as it is now, or a notice that it is gone.
    std::optional<grid::GridSelection> Find(const grid::GridTarget& target);
    void Tell(const grid::Question& notice);

    void RekeyAll();
    void Save();
    // The log pane follows the view's selection.
    void ShowSelection(CStatusGridView* view);
    CStatusGridView* ViewForModel(int model) const;

    void EditTab(CStatusGridView* view, const grid::GridTarget& target);
    void RemoveTab(CStatusGridView* view);
    void NewGroup(CStatusGridView* view, const grid::GridTarget& target);
    void NewSite(CStatusGridView* view, const grid::GridTarget& target);
    void Remove(CStatusGridView* view, const Chosen& chosen);
    void Properties(CStatusGridView* view, const Chosen& chosen);
    void LaunchSetup(CStatusGridView* view, const Chosen& chosen);
    // The rooms the view's choice covers, for the alert commands.
    alerts::AlertChoice AlertChoiceIn(CStatusGridView* view, const Chosen& chosen) const;

    TabHostContext m_context;
    // The panes may be gone first when the frame is torn down.
    QPointer<CErrorPane> m_errorPane;
    QPointer<CLogPane> m_logPane;
    QLabel* m_hint = nullptr;
    grid::CViewReloadGate m_gate;
};

} // namespace talvo::ui
