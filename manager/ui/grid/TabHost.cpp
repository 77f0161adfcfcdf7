#include "manager/ui/grid/TabHost.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>

#include "common/LanguageText.h"
#include "common/SafeFormat.h"
#include "manager/grid/LinkHealthCells.h"
#include "manager/grid/SiteKeys.h"
#include "manager/link/SiteCommands.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/StatusGridView.h"

namespace talvo::ui {

CTabHost::CTabHost(TabHostContext context, CErrorPane* errorPane, CLogPane* logPane, QWidget* parent)
    : QTabWidget(parent), m_context(std::move(context)), m_errorPane(errorPane), m_logPane(logPane) {
    setObjectName("CMainView");
    setDocumentMode(true);
    connect(this, &QTabWidget::currentChanged, this, [this](int) { ShowSelection(ActiveView()); });
    if (errorPane) connect(errorPane, &CErrorPane::siteActivated, this, &CTabHost::SelectSite);
}

CTabHost::~CTabHost() {
    CloseAllTabs();
}

int CTabHost::ViewCount() const {
    return count();
}

CStatusGridView* CTabHost::View(int position) const {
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

void CTabHost::CreateAllTabs() {
    const bool blocked = blockSignals(true);
    for (int m = 0; m < m_context.data.model.GetModelCount(); ++m)
        CreateTab(m, false);
    blockSignals(blocked);
    ShowSelection(ActiveView());
}

CStatusGridView* CTabHost::CreateTab(int model, bool activate) {
    MODELINFO info;
    if (!m_context.data.model.GetModel(model, info)) return nullptr;
    auto* gridModel = new CStatusGridModel(m_context.grid, model, info.name);
    auto* view = new CStatusGridView(gridModel, m_context.data.settings, this);
    connect(view, &CStatusGridView::commandRequested, this, [this, view](int command) { RunCommand(view, command); });
    connect(view, &CStatusGridView::selectedRowChanged, this, [this, view] {
        if (view == ActiveView()) ShowSelection(view);
    });
    if (m_logPane) connect(gridModel, &CStatusGridModel::siteRefreshed, m_logPane, &CLogPane::RefreshSiteEvents);
    // The link-health column is one choice for every tab, kept for the next start.
    connect(view, &CStatusGridView::linkHealthColumnChosen, this, [this](bool shown) {
        grid::StoreLinkHealthColumnChosen(shown);
        for (int position = 0; position < ViewCount(); ++position)
            View(position)->ShowLinkHealthColumn(shown);
    });
    addTab(view, QString::fromStdString(info.name));
    gridModel->LoadRows(m_context.data.model);
    view->ShowAllRows();
    if (activate) setCurrentWidget(view);
    return view;
}

void CTabHost::CloseAllTabs() {
    if (m_logPane) m_logPane->Clear();
    while (count() > 0) {
        QWidget* view = widget(count() - 1);
        removeTab(count() - 1);
        delete view; // the model's links close here
    }
    if (m_errorPane) m_errorPane->Clear();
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
    if (!info || model->Kind(current) != CStatusGridModel::SiteRow || info->site.empty() ||
        !view->selectionModel()->isRowSelected(current.row(), current.parent())) {
        m_logPane->Clear();
        return;
    }
    CKELDRA* site = model->Site(current);
    m_logPane->ShowSite(QString::fromStdString(SafeFormat("%s :: %s - %s", info->tab, info->group, info->site)),
                        model->Description(current), site ? site->GetLink() : nullptr);
}

bool CTabHost::SelectSite(uint32_t key) {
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
    std::vector<keldra::CommandRow> rows;
    for (int i = 0; i < count(); ++i)
        for (const keldra::CommandRow& row : View(i)->GridModel()->CommandRows())
            rows.push_back(row);
    return keldra::ShutDownAll(rows);
}

void CTabHost::NewTab() {
    if (!m_context.dialogs) return;
    grid::ModelFields fields;
    if (!m_context.dialogs->EditModel(-1, fields)) return;
    CSiteModel& model = m_context.data.model;
    if (fields.kind != MODEL_TYPE_KELDRA || fields.name.empty() || !model.IsModelNameFree(fields.name, -1)) return;
    int position = model.AddModel(fields.name);
    if (position < 0) return;
    RekeyAll();
    CreateTab(position, true);
    Save();
}

void CTabHost::EditTab(CStatusGridView* view) {
    if (!m_context.dialogs || !view) return;
    CStatusGridModel* gridModel = view->GridModel();
    const int m = gridModel->TabIndex();
    MODELINFO info;
    if (!m_context.data.model.GetModel(m, info)) return;
    grid::ModelFields fields;
    fields.kind = info.type;
    fields.name = info.name;
    if (!m_context.dialogs->EditModel(m, fields)) return;
    if (fields.name.empty() || !m_context.data.model.IsModelNameFree(fields.name, m)) return;
    if (m_context.data.model.RenameModel(m, fields.name) < 0) return;
    if (m_errorPane) m_errorPane->Rename(MakeSiteKey(m, -1, -1), fields.name);
    gridModel->RenameTab(fields.name);
    view->setObjectName(QString::fromStdString(fields.name));
    setTabText(indexOf(view), QString::fromStdString(fields.name));
    RekeyAll();
    Save();
}

void CTabHost::RemoveTab(CStatusGridView* view) {
    if (!view) return;
    const int m = view->GridModel()->TabIndex();
    view->GridModel()->RemoveRows(MakeSiteKey(m, -1, -1));
    removeTab(indexOf(view));
    delete view;
    m_context.data.model.RemoveModel(m);
    RekeyAll();
    ShowSelection(ActiveView());
    Save();
}

void CTabHost::RunCommand(CStatusGridView* view, int command) {
    if (!view) return;
    const grid::GridSelection selection = view->Selection();
    if (!grid::IsCommandEnabled(command, selection)) return;
    if (command >= grid::kCmdFirstControl && command <= grid::kCmdLastControl) {
        keldra::SendCommandToRows(command, selection.key, view->GridModel()->CommandRows());
        return;
    }
    switch (command) {
    case grid::kCmdLaunchSetup: LaunchSetup(view); break;
    case grid::kCmdNewModel: NewTab(); break;
    case grid::kCmdNewGroup: NewGroup(view); break;
    case grid::kCmdNewSite: NewSite(view); break;
    case grid::kCmdRemove: Remove(view); break;
    case grid::kCmdProperties: Properties(view); break;
    default: break;
    }
}

void CTabHost::LaunchSetup(CStatusGridView* view) {
    CKELDRA* site = view->GridModel()->Site(view->currentIndex());
    CSockKELDRA* link = site ? site->GetLink() : nullptr;
    if (!link || !grid::CanLaunchSetup(link->IsConnected(), link->GetVersion())) return;
    if (m_context.launchSetup) m_context.launchSetup(site->GetAddress());
}

void CTabHost::NewGroup(CStatusGridView* view) {
    if (!m_context.dialogs) return;
    const int m = view->GridModel()->TabIndex();
    std::string name;
    if (!m_context.dialogs->EditGroup(m, -1, name)) return;
    CSiteModel& model = m_context.data.model;
    // Rows find their keys by name, so two groups of a tab never share one.
    if (name.empty() || !model.IsGroupNameFree(MODEL_TYPE_KELDRA, m, name, -1)) return;
    int g = model.AddGroup(m, name);
    if (g < 0) return;
    RekeyAll();
    GROUPINFO group;
    model.GetGroup(m, g, group);
    view->GridModel()->AddGroup(group, MakeSiteKey(m, g, -1));
    view->ShowAllRows();
    Save();
}

void CTabHost::NewSite(CStatusGridView* view) {
    const grid::GridSelection selection = view->Selection();
    if (!m_context.dialogs || selection.group < 0) return;
    grid::SiteFields fields;
    if (!m_context.dialogs->EditSite(selection.tab, selection.group, -1, fields)) return;
    CSiteModel& model = m_context.data.model;
    if (fields.name.empty() || !model.IsSiteNameFree(selection.group, MODEL_TYPE_KELDRA, selection.tab, fields.name, -1))
        return;
    GROUPINFO group;
    if (!model.GetGroup(selection.tab, selection.group, group)) return;
    int s = model.AddSite(selection.tab, selection.group, fields.name, fields.address, fields.link,
                          fields.description);
    if (s < 0) return;
    RekeyAll();
    SITEINFO site;
    model.GetSite(selection.tab, selection.group, s, site);
    view->GridModel()->AddSite(group.name, MakeSiteKey(selection.tab, selection.group, s), site);
    Save();
}

void CTabHost::Remove(CStatusGridView* view) {
    if (!m_context.dialogs) return;
    const grid::GridSelection selection = view->Selection();
    grid::Question question = grid::RemoveQuestion(selection);
    if (!m_context.dialogs->Ask(question.message, question.caption)) return;
    CSiteModel& model = m_context.data.model;
    switch (selection.kind) {
    case grid::GridSelection::Site:
        view->GridModel()->RemoveRows(selection.key);
        model.RemoveSite(selection.tab, selection.group, selection.site);
        break;
    case grid::GridSelection::Group:
        view->GridModel()->RemoveRows(selection.key);
        model.RemoveGroup(selection.tab, selection.group);
        break;
    case grid::GridSelection::Tab: {
        MODELINFO info;
        if (model.GetModel(selection.tab, info) && info.type == MODEL_TYPE_KELDRA) RemoveTab(view);
        return;
    }
    }
    // Positions after the removed entry moved up: keys follow, so commands keep their sites.
    RekeyAll();
    ShowSelection(ActiveView());
    Save();
}

void CTabHost::Properties(CStatusGridView* view) {
    const grid::GridSelection selection = view->Selection();
    if (selection.kind == grid::GridSelection::Tab) {
        EditTab(view);
        return;
    }
    if (!m_context.dialogs) return;
    CSiteModel& model = m_context.data.model;
    if (selection.kind == grid::GridSelection::Group) {
        GROUPINFO group;
        if (!model.GetGroup(selection.tab, selection.group, group)) return;
        std::string name = group.name;
        if (!m_context.dialogs->EditGroup(selection.tab, selection.group, name)) return;
        if (name.empty() || !model.IsGroupNameFree(MODEL_TYPE_KELDRA, selection.tab, name, selection.group)) return;
        if (model.RenameGroup(selection.tab, selection.group, name) < 0) return;
        if (m_errorPane) m_errorPane->Rename(selection.key, name);
        view->GridModel()->RenameGroup(selection.key, name);
    } else {
        SITEINFO site;
        if (!model.GetSite(selection.tab, selection.group, selection.site, site)) return;
        grid::SiteFields fields{site.name, site.addr, site.link, site.desc};
        if (!m_context.dialogs->EditSite(selection.tab, selection.group, selection.site, fields)) return;
        if (fields.name.empty() ||
            !model.IsSiteNameFree(selection.group, MODEL_TYPE_KELDRA, selection.tab, fields.name, selection.site))
            return;
        if (model.UpdateSite(selection.tab, selection.group, selection.site, fields.name, fields.address, fields.link,
                             fields.description) < 0)
            return;
        if (m_errorPane) m_errorPane->Rename(selection.key, fields.name);
        SITEINFO updated{0, fields.name, fields.address, fields.link, fields.description};
        view->GridModel()->UpdateSite(selection.key, updated);
    }
    RekeyAll();
    ShowSelection(ActiveView());
    Save();
}

QMenu* CTabHost::BuildTabStripMenu(QWidget* parent) {
    if (m_context.data.openFile.openPath.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    QAction* action = menu->addAction(QString::fromStdString(LoadText("IDM_VIEWLIST_NEWMODEL")));
    action->setData(kTabStripNewModel);
    action->setObjectName("IDM_VIEWLIST_NEWMODEL");
    return menu;
}

void CTabHost::contextMenuEvent(QContextMenuEvent* event) {
    // Only the strip itself: a grid's own menu is handled by the grid.
    if (event->pos().y() > tabBar()->geometry().bottom()) return;
    QMenu* menu = BuildTabStripMenu(this);
    if (!menu) return;
    QAction* chosen = menu->exec(event->globalPos());
    delete menu;
    if (chosen) NewTab();
}

} // namespace talvo::ui
