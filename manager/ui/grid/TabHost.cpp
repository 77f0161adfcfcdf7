/*
 * Hosts one CStatusGridView per tab of the project's site model in a QTabWidget, with a centred
 * hint label shown over it whenever EmptyViewHintKey gives a key. Grids report commands, menu
 * requests and selection changes as signals. The host turns these into sends through the sites'
 * links, or into dialogs and edits of the site model, then patches the grid models and the error
 * and log panes, and saves. Each step that runs its own event loop holds a CViewReloadGate scope,
 * so a reload asked for meanwhile cannot delete the grids underneath it. After every dialog the
 * target is found again by name, and the grids are patched only while m_gate.Stale() is false.
 */
#include "manager/ui/grid/TabHost.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <memory>

#include "common/LanguageText.h"
#include "common/SafeFormat.h"
#include "manager/grid/LinkHealthCells.h"
#include "manager/grid/SiteKeys.h"
#include "manager/link/SiteCommands.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/AlertMenuItems.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/StatusGridView.h"

namespace talvo::ui {

namespace {

// A name the dialog accepted was taken meanwhile (a reload brought it): the dialog's message.
grid::Question NameTaken(const char* key) {
    // The message is the text under the given key, shown with the properties dialog's caption.
    // Tell passes the three fields in the same order.
    return grid::Question{key, LoadText(key), LoadText("IDD_PROPERTIES")};
}

} // namespace

CTabHost::CTabHost(TabHostContext context, CErrorPane* errorPane, CLogPane* logPane, QWidget* parent)
    : QTabWidget(parent), m_context(std::move(context)), m_errorPane(errorPane), m_logPane(logPane),
      m_gate({[this] { CloseAllTabs(); }, [this] { CreateAllTabs(); },
              [this](std::function<void()> later) { QTimer::singleShot(0, this, std::move(later)); }}) {
    setObjectName("CMainView");
    setDocumentMode(true);
    // The hint is a child label over the tab area, not a page, so count() stays the number of
    // grids.
    m_hint = new QLabel(this);
    m_hint->setObjectName("EmptyViewHint");
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setMargin(24);
    // Switching tabs points the log pane at the newly active grid's selection, or clears it when
    // no grid is active.
    connect(this, &QTabWidget::currentChanged, this, [this](int) { ShowSelection(ActiveView()); });
    if (errorPane) connect(errorPane, &CErrorPane::siteActivated, this, &CTabHost::SelectSite);
    UpdateHint();
}

CTabHost::~CTabHost() {
    // Closing here deletes each grid, and with it its model's links, and clears both panes before
    // the QTabWidget base is torn down.
    CloseAllTabs();
}

int CTabHost::ViewCount() const {
    return count();
}

CStatusGridView* CTabHost::View(int position) const {
    // The result is null when the position holds no grid.
    return qobject_cast<CStatusGridView*>(widget(position));
}

CStatusGridView* CTabHost::ActiveView() const {
    return qobject_cast<CStatusGridView*>(currentWidget());
}

CStatusGridView* CTabHost::ViewForModel(int model) const {
    for (int i = 0; i < count(); ++i)
        if (View(i) && View(i)->GridModel()->TabIndex() == model) return View(i);
    return nullptr;
}

QLabel* CTabHost::Hint() const {
    // isVisibleTo(this) makes the answer independent of whether the host window itself is shown.
    return m_hint->isVisibleTo(this) ? m_hint : nullptr;
}

void CTabHost::UpdateHint() {
    // The key depends on whether a file is open and on the tab count; an empty key means no hint.
    const std::string key = grid::EmptyViewHintKey(!m_context.data.openFile.openPath.empty(), count());
    m_hint->setVisible(!key.empty());
    if (key.empty()) return;
    m_hint->setText(QString::fromStdString(LoadText(key)));
    // The hint covers the whole host, and raise keeps it above the tab bar and the pages.
    m_hint->setGeometry(rect());
    m_hint->raise();
}

void CTabHost::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    m_hint->setGeometry(rect());
}

void CTabHost::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    // Both hooks run for every insertion and removal, including those made by CloseAllTabs, so the
    // hint always matches count().
    UpdateHint();
}

void CTabHost::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    UpdateHint();
}

void CTabHost::ClearView() {
    m_gate.Clear();
}

void CTabHost::RebuildView() {
    m_gate.Rebuild();
}

void CTabHost::CreateAllTabs() {
    // Signals are blocked so the currentChanged from the first addTab does not update the log pane
    // mid-build. The earlier blocking state is restored afterwards, and ShowSelection runs once at
    // the end.
    const bool blocked = blockSignals(true);
    for (int m = 0; m < m_context.data.model.GetModelCount(); ++m)
        CreateTab(m, false);
    blockSignals(blocked);
    ShowSelection(ActiveView());
    UpdateHint();
}

CStatusGridView* CTabHost::CreateTab(int model, bool activate) {
    MODELINFO info;
    // A position the model cannot read yields no tab; CreateAllTabs simply skips it.
    if (!m_context.data.model.GetModel(model, info)) return nullptr;
    auto* gridModel = new CStatusGridModel(m_context.grid, model, info.name);
    auto* view = new CStatusGridView(gridModel, m_context.data.settings, this);
    // Each connection has the host as its context and the view as sender, so it ends when either
    // is deleted.
    connect(view, &CStatusGridView::commandRequested, this, [this, view](int command) { RunCommand(view, command); });
    connect(view, &CStatusGridView::menuRequested, this,
            [this, view](const QPoint& globalPos) { RunGridMenu(view, globalPos); });
    connect(view, &CStatusGridView::selectedRowChanged, this, [this, view] {
        // Only the active grid drives the log pane; a background tab's selection changes are
        // ignored.
        if (view == ActiveView()) ShowSelection(view);
    });
    if (m_logPane) connect(gridModel, &CStatusGridModel::siteRefreshed, m_logPane, &CLogPane::RefreshSiteEvents);
    connect(view, &CStatusGridView::headerMenuRequested, this,
            [this, view](const QPoint& globalPos) { RunHeaderMenu(view, globalPos); });
    addTab(view, QString::fromStdString(info.name));
    gridModel->LoadRows(m_context.data.model);
    view->ShowAllRows();
    if (activate) setCurrentWidget(view);
    return view;
}

void CTabHost::CloseAllTabs() {
    // The log pane is cleared first, because it may hold a link from a grid that is about to be
    // deleted.
    if (m_logPane) m_logPane->Clear();
    // Removing from the end keeps the remaining positions unchanged. removeTab does not delete the
    // widget, hence the explicit delete.
    while (count() > 0) {
        QWidget* view = widget(count() - 1);
        removeTab(count() - 1);
        delete view; // the model's links close here
    }
    if (m_errorPane) m_errorPane->Clear();
    UpdateHint();
}

void CTabHost::RekeyAll() {
    for (int i = 0; i < count(); ++i)
        View(i)->GridModel()->Rekey(m_context.data.model);
    if (m_errorPane) m_errorPane->Rekey();
}

void CTabHost::Save() {
    if (m_context.save) m_context.save();
}

void CTabHost::ShowSelection(CStatusGridView* view) {
    if (!m_logPane) return;
    const QModelIndex current = view ? view->currentIndex() : QModelIndex();
    CStatusGridModel* model = view ? view->GridModel() : nullptr;
    const keldra::SiteRow* info = model ? model->SiteInfo(current) : nullptr;
    // The log shows only a current site row that has a site name and is also selected. A group or
    // tab row, a row with an empty name, or a current row that is not selected clears the pane
    // instead.
    if (!info || model->Kind(current) != CStatusGridModel::SiteRow || info->site.empty() ||
        !view->selectionModel()->isRowSelected(current.row(), current.parent())) {
        m_logPane->Clear();
        return;
    }
    CKELDRA* site = model->Site(current);
    // The title reads "tab :: group - site", for example "North :: Pumps - Well 3".
    m_logPane->ShowSite(QString::fromStdString(SafeFormat("%s :: %s - %s", info->tab, info->group, info->site)),
                        model->Description(current), site ? site->GetLink() : nullptr);
}

bool CTabHost::SelectSite(uint32_t key) {
    // The key's model part finds the grid. If there is no grid, or the key has no row there, the
    // function returns false and nothing changes.
    CStatusGridView* view = ViewForModel(SplitSiteKey(key).model);
    if (!view || !view->SelectKey(key)) return false;
    // The tab is found by its label, as the strip shows it.
    for (int i = 0; i < count(); ++i)
        if (tabText(i) == QString::fromStdString(view->GridModel()->TabName())) setCurrentIndex(i);
    ShowSelection(view);
    view->setFocus();
    return true;
}

int CTabHost::ShutDownAll() {
    // The command rows of every grid are gathered into one list and handed over in a single call,
    // whose count is returned.
    std::vector<keldra::CommandRow> rows;
    for (int i = 0; i < count(); ++i)
        for (const keldra::CommandRow& row : View(i)->GridModel()->CommandRows())
            rows.push_back(row);
    return keldra::ShutDownAll(rows);
}

CTabHost::Chosen CTabHost::ChosenIn(CStatusGridView* view) const {
    // The pair is taken before any menu or dialog opens. The selection holds positions and a key,
    // and the target holds names for finding the entry again later.
    return Chosen{view->Selection(), view->Target()};
}

std::optional<grid::GridSelection> CTabHost::Find(const grid::GridTarget& target) {
    std::optional<grid::GridSelection> found = grid::ResolveTarget(m_context.data.model, target);
    // A target that is gone produces a notice and an empty result; callers just return.
    if (!found) Tell(grid::GoneNotice(target));
    return found;
}

void CTabHost::Tell(const grid::Question& notice) {
    // With no dialogs service, notices are dropped silently.
    if (m_context.dialogs) m_context.dialogs->Tell(notice.textKey, notice.message, notice.caption);
}

void CTabHost::RunGridMenu(CStatusGridView* view, const QPoint& globalPos) {
    // The menu runs its own event loop: a reload meanwhile must not take the grid away.
    grid::CViewReloadGate::Scope hold(m_gate);
    const Chosen chosen = ChosenIn(view);
    // The menu has no parent, and the pointer owns it. It is deleted before the command runs, so
    // no menu remains while the command's own dialogs are open.
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(nullptr));
    alerts::AlertChoice alertChoice;
    // Alert items are added only when both alert services exist. They act on rooms worked out from
    // the same captured choice.
    if (m_context.alerts && m_context.alertDialogs) {
        alertChoice = AlertChoiceIn(view, chosen);
        menu->addSeparator();
        AddAlertMenuItems(*menu, alertChoice, *m_context.alerts, true);
    }
    QAction* action = menu->exec(globalPos);
    // Each action carries its command id as data. Closing the menu without a choice gives 0, which
    // runs nothing.
    const int command = action ? action->data().toInt() : 0;
    menu.reset();
    // Ids from kCmdAcknowledge through kCmdEndMaintenance go to the alert service. All others go
    // to RunCommand with the choice captured when the menu opened.
    if (command >= alerts::kCmdAcknowledge && command <= alerts::kCmdEndMaintenance) {
        alerts::RunAlertCommand(command, alertChoice, *m_context.alerts, *m_context.alertDialogs);
        return;
    }
    if (command) RunCommand(view, command, chosen);
}

void CTabHost::RunHeaderMenu(CStatusGridView* view, const QPoint& globalPos) {
    // Held like the grid's menu: a reload meanwhile would delete the view and its menu.
    grid::CViewReloadGate::Scope hold(m_gate);
    std::unique_ptr<QMenu> menu(view->BuildHeaderMenu(nullptr));
    QAction* chosen = menu->exec(globalPos);
    if (!chosen) return;
    // A checkable action has already flipped when exec returns, so isChecked is the new choice.
    const bool shown = chosen->isChecked();
    // The link-health column is one choice for every tab, kept for the next start.
    grid::StoreLinkHealthColumnChosen(shown);
    for (int position = 0; position < ViewCount(); ++position)
        View(position)->ShowLinkHealthColumn(shown);
}

alerts::AlertChoice CTabHost::AlertChoiceIn(CStatusGridView* view, const Chosen& chosen) const {
    alerts::AlertChoice choice;
    // The scope is named by the target. The rooms are every non-group row with a name whose key
    // the selection covers.
    choice.scope = alerts::RoomScope{chosen.target.tab, chosen.target.group, chosen.target.site};
    for (const keldra::CommandRow& row : view->GridModel()->CommandRows())
        if (!row.groupRow && keldra::SelectionCovers(chosen.selection.key, row.key) && !row.name.empty())
            choice.rooms.push_back(alerts::RoomName{row.tab, row.group, row.name});
    return choice;
}

void CTabHost::AlarmMarksChanged() {
    for (int i = 0; i < count(); ++i)
        if (CStatusGridView* v = View(i)) v->GridModel()->AlarmMarksChanged();
}

bool CTabHost::SelectRoom(const alerts::RoomName& room) {
    for (int i = 0; i < count(); ++i) {
        CStatusGridView* v = View(i);
        if (!v) continue;
        for (const keldra::CommandRow& row : v->GridModel()->CommandRows())
            if (row.tab == room.tab && row.group == room.group && row.name == room.site) return SelectSite(row.key);
    }
    return false;
}

void CTabHost::RunCommand(CStatusGridView* view, int command) {
    if (!view) return;
    // The choice is taken now, at the moment of the key press or double click.
    RunCommand(view, command, ChosenIn(view));
}

void CTabHost::RunCommand(CStatusGridView* view, int command, const Chosen& chosen) {
    if (!view) return;
    const grid::GridSelection& selection = chosen.selection;
    // Disabled commands are dropped. Launch setup is exempt here because LaunchSetup checks the
    // row kind itself.
    if (!grid::IsCommandEnabled(command, selection) && command != grid::kCmdLaunchSetup) return;
    // Its questions and dialogs run their own event loops: the grids stay until it is done.
    grid::CViewReloadGate::Scope hold(m_gate);
    if (command >= grid::kCmdFirstControl && command <= grid::kCmdLastControl) {
        // To the rooms the operator saw and chose, through their links; the status bar says
        // what went to how many rooms and which of them were not connected.
        const keldra::CommandOutcome outcome =
            keldra::SendCommandToRows(command, selection.key, view->GridModel()->CommandRows());
        emit statusMessage(
            QString::fromStdString(grid::CommandStatusText(command, outcome.sent, outcome.notConnected)));
        return;
    }
    switch (command) {
    case grid::kCmdLaunchSetup: LaunchSetup(view, chosen); break;
    case grid::kCmdNewModel: NewTab(); break;
    case grid::kCmdNewGroup: NewGroup(view, chosen.target); break;
    case grid::kCmdNewSite: NewSite(view, chosen.target); break;
    case grid::kCmdRemove: Remove(view, chosen); break;
    case grid::kCmdProperties: Properties(view, chosen); break;
    // Unknown ids are ignored.
    default: break;
    }
}

void CTabHost::LaunchSetup(CStatusGridView* view, const Chosen& chosen) {
    // A double click on a group or tab row only folds it.
    if (chosen.selection.kind != grid::GridSelection::Site) return;
    CKELDRA* site = view->GridModel()->Site(view->GridModel()->FindRow(chosen.selection.key));
    CSockKELDRA* link = site ? site->GetLink() : nullptr;
    // The refusal is decided from the address, whether the link is connected, and the link's
    // version (0 without a link). A non-empty key becomes a message naming the target.
    const std::string refusal = grid::SetupRefusalKey(chosen.selection.address, link && link->IsConnected(),
                                                      link ? link->GetVersion() : 0);
    if (!refusal.empty()) {
        Tell(grid::NamedMessage(refusal, chosen.target.Name()));
        return;
    }
    // A missing launcher and a launcher that returns false both give the not-started message.
    if (!m_context.launchSetup || !m_context.launchSetup(site->GetAddress()))
        Tell(grid::NamedMessage("IDS_MSG_SETUP_NOTSTARTED", chosen.target.Name()));
}

void CTabHost::NewTab() {
    if (!m_context.dialogs) return;
    // The gate is held because this is reached both from grid commands and from the strip menu.
    grid::CViewReloadGate::Scope hold(m_gate);
    grid::ModelFields fields;
    if (!m_context.dialogs->EditModel(-1, fields)) return;
    CSiteModel& model = m_context.data.model;
    // Only a KELDRA tab with a non-empty name is added; anything else is dropped without a
    // message.
    if (fields.kind != MODEL_TYPE_KELDRA || fields.name.empty()) return;
    // The name is checked after the dialog closes, because a reload while it was open may have
    // brought the same name. The -1 excludes no existing tab from the check.
    if (!model.IsModelNameFree(fields.name, -1)) {
        Tell(NameTaken("IDS_MSG_INVALID_MODELNAME"));
        return;
    }
    int position = model.AddModel(fields.name);
    if (position < 0) return;
    // While the gate reports stale, the grids no longer match the project and are left for the
    // pending rebuild; the model change is still saved.
    if (!m_gate.Stale()) {
        // Existing grids are rekeyed before the new tab is built, and the new tab becomes current.
        RekeyAll();
        CreateTab(position, true);
    }
    Save();
}

void CTabHost::EditTab(CStatusGridView* view, const grid::GridTarget& target) {
    if (!m_context.dialogs) return;
    CSiteModel& model = m_context.data.model;
    // Found by name before the dialog (it shows the tab as it is now) and again after it.
    const std::optional<grid::GridSelection> shown = Find(target);
    MODELINFO info;
    if (!shown || !model.GetModel(shown->tab, info)) return;
    grid::ModelFields fields;
    fields.kind = info.type;
    fields.name = info.name;
    if (!m_context.dialogs->EditModel(shown->tab, fields)) return;
    // The tab is found again after the dialog, and m is its position at that moment.
    const std::optional<grid::GridSelection> tab = Find(target);
    if (!tab || fields.name.empty()) return;
    const int m = tab->tab;
    if (!model.IsModelNameFree(fields.name, m)) {
        Tell(NameTaken("IDS_MSG_INVALID_MODELNAME"));
        return;
    }
    if (model.RenameModel(m, fields.name) < 0) return;
    if (!m_gate.Stale()) {
        // In MakeSiteKey, -1 for both group and site means the whole tab.
        if (m_errorPane) m_errorPane->Rename(MakeSiteKey(m, -1, -1), fields.name);
        view->GridModel()->RenameTab(fields.name);
        view->setObjectName(QString::fromStdString(fields.name));
        setTabText(indexOf(view), QString::fromStdString(fields.name));
        RekeyAll();
    }
    Save();
}

void CTabHost::RemoveTab(CStatusGridView* view) {
    const int m = view->GridModel()->TabIndex();
    // The rows go first, closing their links before the model entry disappears.
    view->GridModel()->RemoveRows(MakeSiteKey(m, -1, -1));
    removeTab(indexOf(view));
    // The command may have come from the grid's own menu or keys: it goes once they are done,
    // and says nothing more to the strip it left (which may go before it does).
    view->disconnect(this);
    view->deleteLater();
    // The model entry is removed after the view has left the strip. RekeyAll then shifts the keys
    // of later tabs, and the active grid's selection is shown again.
    m_context.data.model.RemoveModel(m);
    RekeyAll();
    ShowSelection(ActiveView());
    Save();
}

void CTabHost::NewGroup(CStatusGridView* view, const grid::GridTarget& target) {
    if (!m_context.dialogs) return;
    // A new group always goes to the tab of the chosen row, whatever kind of row it was.
    const grid::GridTarget tabTarget{grid::GridSelection::Tab, target.tab, {}, {}};
    const std::optional<grid::GridSelection> shown = Find(tabTarget);
    if (!shown) return;
    std::string name;
    if (!m_context.dialogs->EditGroup(shown->tab, -1, name)) return;
    const std::optional<grid::GridSelection> tab = Find(tabTarget);
    if (!tab || name.empty()) return;
    const int m = tab->tab;
    CSiteModel& model = m_context.data.model;
    // Rows find their keys by name, so two groups of a tab never share one.
    if (!model.IsGroupNameFree(MODEL_TYPE_KELDRA, m, name, -1)) {
        Tell(NameTaken("IDS_MSG_INVALID_GROUPNAME"));
        return;
    }
    int g = model.AddGroup(m, name);
    if (g < 0) return;
    if (!m_gate.Stale()) {
        RekeyAll();
        GROUPINFO group;
        // The stored group is read back so the new row is built from the model's own values, under
        // the key (m, g, -1).
        model.GetGroup(m, g, group);
        view->GridModel()->AddGroup(group, MakeSiteKey(m, g, -1));
        view->ShowAllRows();
    }
    Save();
}

void CTabHost::NewSite(CStatusGridView* view, const grid::GridTarget& target) {
    // A site needs a group: with a tab row chosen, nothing is added.
    if (!m_context.dialogs || target.group.empty()) return;
    const grid::GridTarget groupTarget{grid::GridSelection::Group, target.tab, target.group, {}};
    const std::optional<grid::GridSelection> shown = Find(groupTarget);
    if (!shown) return;
    grid::SiteFields fields;
    if (!m_context.dialogs->EditSite(shown->tab, shown->group, -1, fields)) return;
    const std::optional<grid::GridSelection> group = Find(groupTarget);
    if (!group || fields.name.empty()) return;
    CSiteModel& model = m_context.data.model;
    if (!model.IsSiteNameFree(group->group, MODEL_TYPE_KELDRA, group->tab, fields.name, -1)) {
        Tell(NameTaken("IDS_MSG_INVALID_SITENAME"));
        return;
    }
    int s = model.AddSite(group->tab, group->group, fields.name, fields.address, fields.link, fields.description);
    if (s < 0) return;
    if (!m_gate.Stale()) {
        RekeyAll();
        SITEINFO site;
        model.GetSite(group->tab, group->group, s, site);
        // The grid places the new row under the group it finds by the target's group name.
        view->GridModel()->AddSite(target.group, MakeSiteKey(group->tab, group->group, s), site);
    }
    Save();
}

void CTabHost::Remove(CStatusGridView* view, const Chosen& chosen) {
    if (!m_context.dialogs) return;
    // The question is built from the captured selection and names what it stood for when the
    // command was chosen.
    const grid::Question question = grid::RemoveQuestion(chosen.selection);
    if (!m_context.dialogs->Ask(question.textKey, question.message, question.caption)) return;
    // What goes is found by name: a reload while the question was open may have moved it.
    const std::optional<grid::GridSelection> found = Find(chosen.target);
    if (!found) return;
    CSiteModel& model = m_context.data.model;
    // This is decided once, after the question. The same value governs patching, rekeying and the
    // early return for a tab.
    const bool viewShowsProject = !m_gate.Stale();
    switch (found->kind) {
    case grid::GridSelection::Site:
        // The row and its link go first: the controller hears the disconnect before the site goes.
        if (viewShowsProject) view->GridModel()->RemoveRows(found->key);
        model.RemoveSite(found->tab, found->group, found->site);
        break;
    case grid::GridSelection::Group:
        if (viewShowsProject) view->GridModel()->RemoveRows(found->key);
        model.RemoveGroup(found->tab, found->group);
        break;
    case grid::GridSelection::Tab: {
        MODELINFO info;
        // Only KELDRA tabs are removed; a tab of any other type is left alone.
        if (!model.GetModel(found->tab, info) || info.type != MODEL_TYPE_KELDRA) return;
        if (viewShowsProject) {
            // RemoveTab does its own rekeying, log update and save.
            RemoveTab(view);
            return;
        }
        // With the grids stale, only the model changes; the pending rebuild shows the result.
        model.RemoveModel(found->tab);
        break;
    }
    }
    if (viewShowsProject) {
        // Positions after the removed entry moved up: keys follow, so commands keep their sites.
        RekeyAll();
        ShowSelection(ActiveView());
    }
    Save();
}

void CTabHost::Properties(CStatusGridView* view, const Chosen& chosen) {
    // Tab properties go through EditTab, which finds the tab and renames the strip label too.
    if (chosen.target.kind == grid::GridSelection::Tab) {
        EditTab(view, chosen.target);
        return;
    }
    if (!m_context.dialogs) return;
    CSiteModel& model = m_context.data.model;
    // Found by name before the dialog (it shows the entry as it is now) and again after it.
    const std::optional<grid::GridSelection> shown = Find(chosen.target);
    if (!shown) return;
    if (shown->kind == grid::GridSelection::Group) {
        GROUPINFO group;
        if (!model.GetGroup(shown->tab, shown->group, group)) return;
        std::string name = group.name;
        if (!m_context.dialogs->EditGroup(shown->tab, shown->group, name)) return;
        const std::optional<grid::GridSelection> found = Find(chosen.target);
        if (!found || name.empty()) return;
        if (!model.IsGroupNameFree(MODEL_TYPE_KELDRA, found->tab, name, found->group)) {
            Tell(NameTaken("IDS_MSG_INVALID_GROUPNAME"));
            return;
        }
        if (model.RenameGroup(found->tab, found->group, name) < 0) return;
        if (!m_gate.Stale()) {
            if (m_errorPane) m_errorPane->Rename(found->key, name);
            view->GridModel()->RenameGroup(found->key, name);
        }
    } else {
        SITEINFO site;
        if (!model.GetSite(shown->tab, shown->group, shown->site, site)) return;
        // The dialog starts from the stored name, address, link and description.
        grid::SiteFields fields{site.name, site.addr, site.link, site.desc};
        if (!m_context.dialogs->EditSite(shown->tab, shown->group, shown->site, fields)) return;
        const std::optional<grid::GridSelection> found = Find(chosen.target);
        if (!found || fields.name.empty()) return;
        if (!model.IsSiteNameFree(found->group, MODEL_TYPE_KELDRA, found->tab, fields.name, found->site)) {
            Tell(NameTaken("IDS_MSG_INVALID_SITENAME"));
            return;
        }
        if (model.UpdateSite(found->tab, found->group, found->site, fields.name, fields.address, fields.link,
                             fields.description) < 0)
            return;
        if (!m_gate.Stale()) {
            if (m_errorPane) m_errorPane->Rename(found->key, fields.name);
            // The row is updated from the dialog's fields rather than by reading the site back
            // from the model.
            SITEINFO updated{0, fields.name, fields.address, fields.link, fields.description};
            view->GridModel()->UpdateSite(found->key, updated);
        }
    }
    // This tail is shared by the group and site paths: keys follow any change and the log pane is
    // refreshed.
    if (!m_gate.Stale()) {
        RekeyAll();
        ShowSelection(ActiveView());
    }
    Save();
}

QMenu* CTabHost::BuildTabStripMenu(QWidget* parent) {
    // Without an open file there is no menu, and callers must handle the null result.
    if (m_context.data.openFile.openPath.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName("IDR_VIEWLIST_MENU");
    QAction* action = menu->addAction(QString::fromStdString(LoadText("IDM_VIEWLIST_NEWMODEL")));
    action->setData(kTabStripNewModel);
    action->setObjectName("IDM_VIEWLIST_NEWMODEL");
    return menu;
}

void CTabHost::contextMenuEvent(QContextMenuEvent* event) {
    // The strip, or the whole area while there is no tab; a grid's own menu is the grid's.
    if (count() > 0 && event->pos().y() > tabBar()->geometry().bottom()) return;
    grid::CViewReloadGate::Scope hold(m_gate);
    std::unique_ptr<QMenu> menu(BuildTabStripMenu(nullptr));
    if (!menu) return;
    QAction* chosen = menu->exec(event->globalPos());
    menu.reset();
    // The menu has a single action, so any choice means a new tab.
    if (chosen) NewTab();
}

} // namespace talvo::ui
