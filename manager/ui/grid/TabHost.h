#pragma once
// The main view: one status grid tab per tab of the project, in project order. It runs the
// grids' commands, because adding, renaming and removing anything moves the keys of every tab:
// after each such edit all grids and the error pane take their new keys and the project is saved.
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "manager/grid/GridDialogs.h"
#include "manager/model/Data.h"
#include "manager/ui/grid/StatusGridModel.h"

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
    // The property dialogs and the yes/no question; without them those commands do nothing.
    grid::IGridDialogs* dialogs = nullptr;
    // Starts the setup program for a site's address; may be empty.
    std::function<int(const std::string& address)> launchSetup;
};

class CTabHost : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kTabStripNewModel = 401;

    CTabHost(TabHostContext context, CErrorPane* errorPane, CLogPane* logPane, QWidget* parent = nullptr);
    ~CTabHost() override;

    // A project was opened: one tab per model, none activated.
    void CreateAllTabs();
    // A grid for the model at this position, added at the end of the strip.
    CStatusGridView* CreateTab(int model, bool activate);
    // The project was closed: every tab goes (their links disconnect); the panes are emptied.
    void CloseAllTabs();

    // The property dialogs and the question (null: those commands do nothing).
    void SetDialogs(grid::IGridDialogs* dialogs) { m_context.dialogs = dialogs; }

    void NewTab();
    void EditTab(CStatusGridView* view);
    void RemoveTab(CStatusGridView* view);
    // Selects the row with this key in its tab, activates that tab and takes the focus.
    bool SelectSite(uint32_t key);
    // System power off to every site of every tab that has a link; the number of sites.
    int ShutDownAll();
    // Runs a grid command for the view's selection.
    void RunCommand(CStatusGridView* view, int command);

    int ViewCount() const;
    CStatusGridView* View(int position) const;
    CStatusGridView* ActiveView() const;
    // The tab strip's menu (command 401), or null while no project is open.
    QMenu* BuildTabStripMenu(QWidget* parent);

signals:
    // A word for the status bar (what a control command reached).
    void statusMessage(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RekeyAll();
    void Save();
    // The log pane follows the view's selection.
    void ShowSelection(CStatusGridView* view);
    CStatusGridView* ViewForModel(int model) const;

    void NewGroup(CStatusGridView* view);
    void NewSite(CStatusGridView* view);
    void Remove(CStatusGridView* view);
    void Properties(CStatusGridView* view);
    void LaunchSetup(CStatusGridView* view);

    TabHostContext m_context;
    // The panes may be gone first when the frame is torn down.
    QPointer<CErrorPane> m_errorPane;
    QPointer<CLogPane> m_logPane;
};

} // namespace talvo::ui
