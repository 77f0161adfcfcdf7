/*
 * Shows the error tree in a QTreeWidget. m_items, the error tree, reports its edits to m_batch,
 * which holds them and hands them to this pane's IErrorTreeView overrides (AddItem, RemoveItem,
 * RekeyItem and the rest) when flushed. Site updates arm a single-shot timer for the batch's due
 * time, while clears, rekeys, renames and the accessors flush at once. After each flush, site
 * items created or retexted during it, or every site after ShowAlarms or a hide toggle, take their
 * room's alarm mark from the alert center. m_byKey, kept in step by the same overrides, maps keys
 * to widget items.
 */
#include "manager/ui/grid/ErrorPane.h"

#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/LanguageText.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/AlertMenuItems.h"
#include "manager/ui/grid/StatusImages.h"

namespace talvo::ui {

namespace {
// Item data role that holds the item's key; the double-click handler, the menu and RemoveItem's
// recursion read it back.
constexpr int kKeyRole = Qt::UserRole + 1;
// The pane's check mark: an acknowledged room or one in maintenance.
constexpr int kPaneImageCheck = 4;
}

CErrorPane::CErrorPane(const CSiteModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_tree(new QTreeWidget(this)), m_batch(*this), m_items(&m_batch),
      m_flushTimer(new QTimer(this)) {
    setObjectName("CPaneError");
    m_tree->setObjectName("ErrorTree");
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(kImageSize, kImageSize));
    m_tree->setRootIsDecorated(true);
    // One line each: the tree lays itself out without asking every item for its size.
    m_tree->setUniformRowHeights(true);
    // Single-shot: FlushWhenDue starts it again for each batch's due time, and FlushNow stops it.
    m_flushTimer->setSingleShot(true);
    connect(m_flushTimer, &QTimer::timeout, this, &CErrorPane::FlushNow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CErrorPane::RunMenu);
    // Only items without children emit, with the key stored under kKeyRole; items with children
    // just expand and collapse.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) emit siteActivated(item->data(0, kKeyRole).toUInt());
    });
}

void CErrorPane::UpdateSite(int tab, int kind, int group, int site, int state, const std::string& reason) {
    // The change goes into the batch and reaches the widget at the next flush.
    m_items.UpdateSite(m_model, tab, kind, group, site, state, reason);
    FlushWhenDue();
}

void CErrorPane::SetAlerts(alerts::CAlertCenter* center, alerts::IAlertDialogs* dialogs) {
    m_alerts = center;
    m_alertDialogs = dialogs;
    ShowAlarms();
}

// A negative key part means all of that level: a group key yields every site of the group as
// rooms, with tab and group named in the scope; a tab key yields every room of the tab, with only
// the tab named.
alerts::AlertChoice CErrorPane::ChoiceOf(uint32_t key) const {
    alerts::AlertChoice choice;
    const SiteKeyParts parts = SplitSiteKey(key);
    MODELINFO tab;
    // A negative or unknown tab gives the empty choice.
    if (parts.model < 0 || !m_model.GetModel(parts.model, tab)) return choice;
    choice.scope.tab = tab.name;
    for (const GROUPINFO& group : tab.groups) {
        if (parts.group >= 0 && group.id != parts.group) continue;
        if (parts.group >= 0) choice.scope.group = group.name;
        for (const SITEINFO& site : group.sites) {
            if (parts.site >= 0 && site.id != parts.site) continue;
            if (parts.site >= 0) choice.scope.site = site.name;
            choice.rooms.push_back(alerts::RoomName{tab.name, group.name, site.name});
        }
    }
    return choice;
}

void CErrorPane::Decorate(QTreeWidgetItem* item, const grid::CErrorTree::SitePath& path) {
    // Only site items take marks; without an alert center the text and image the tree gave stay as
    // they are.
    if (!m_alerts || !path.site) return;
    const alerts::PaneRoomLine line =
        alerts::PaneRoomLineOf(grid::CErrorTree::Shown(*path.site),
                               alerts::RoomName{path.tab->text, path.group->text, path.site->text}, *m_alerts,
                               m_hideKnown);
    item->setText(0, QString::fromStdString(line.text));
    // A known room (acknowledged or in maintenance) shows the pane's check mark in place of the
    // site's own image.
    item->setIcon(0, PaneIcon(line.known ? kPaneImageCheck : path.site->image));
    item->setHidden(line.hidden);
}

void CErrorPane::DecorateAll() {
    // Walks every site of the error tree; a site with no widget item is skipped.
    m_items.ForEachSite([this](const grid::CErrorTree::SitePath& path) {
        if (QTreeWidgetItem* item = m_byKey.value(path.site->key, nullptr)) Decorate(item, path);
    });
}

void CErrorPane::ShowAlarms() {
    // Marks change with every room that fails: drawn with the tree's next batch, not per room.
    m_decorateAll = true;
    FlushWhenDue();
}

void CErrorPane::RunMenu(const QPoint& pos) {
    // itemAt is null on empty space; the menu then holds only the hide toggle and the choice stays
    // empty.
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!m_alerts) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("IDR_PANEERROR_MENU"));
    const alerts::AlertChoice choice = item ? ChoiceOf(item->data(0, kKeyRole).toUInt()) : alerts::AlertChoice();
    if (item) {
        // Commands stay disabled without a dialog provider, as they need fields asked from the
        // operator.
        AddAlertMenuItems(menu, choice, *m_alerts, m_alertDialogs != nullptr);
        menu.addSeparator();
    }
    QAction* hide = menu.addAction(QString::fromStdString(LoadText("IDM_ALERT_HIDEKNOWN")));
    hide->setObjectName(QStringLiteral("IDM_ALERT_HIDEKNOWN"));
    hide->setData(alerts::kCmdHideKnown);
    hide->setCheckable(true);
    hide->setChecked(m_hideKnown);
    // Blocks until the menu closes; null means it was dismissed without a choice.
    QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(pos));
    if (!chosen) return;
    const int command = chosen->data().toInt();
    // Toggling redraws every site line at once rather than with the next batch, so the lines
    // follow the click.
    if (command == alerts::kCmdHideKnown) {
        m_hideKnown = !m_hideKnown;
        m_decorateAll = true;
        FlushNow();
    } else if (m_alertDialogs) {
        alerts::RunAlertCommand(command, choice, *m_alerts, *m_alertDialogs);
    }
}

void CErrorPane::Clear() {
    m_items.Clear();
    FlushNow();
}

void CErrorPane::Rekey() {
    m_items.Rekey(m_model);
    FlushNow();
}

void CErrorPane::Rename(uint32_t key, const std::string& text) {
    m_items.Rename(key, text);
    FlushNow();
}

// Flushing first gives the caller the widget with every held change applied.
QTreeWidget* CErrorPane::Tree() {
    FlushNow();
    return m_tree;
}

QTreeWidgetItem* CErrorPane::Item(uint32_t key) {
    FlushNow();
    return m_byKey.value(key, nullptr);
}

void CErrorPane::FlushNow() {
    // A pending timer is stopped so it does not flush a second time later.
    m_flushTimer->stop();
    if (Pending()) Flush(grid::CErrorTreeBatch::Clock::now());
}

void CErrorPane::FlushWhenDue() {
    // Pending also counts a full redecoration, so ShowAlarms alone arms the timer; an already
    // running timer is left to fire.
    if (!Pending() || m_flushTimer->isActive()) return;
    const auto now = grid::CErrorTreeBatch::Clock::now();
    if (m_batch.DueAt() <= now) {
        Flush(now);
        return;
    }
    // The remaining time is rounded up so the timer never fires before the batch is due: due in
    // 120.3 ms starts a 121 ms timer.
    m_flushTimer->start(std::chrono::ceil<std::chrono::milliseconds>(m_batch.DueAt() - now));
}

void CErrorPane::Flush(grid::CErrorTreeBatch::Clock::time_point now) {
    // Also when only marks are due: the hand-over's time spaces the next one.
    m_batch.Flush(now);
    // The tree widget now holds what the error tree holds, so the tree's names are the items'.
    if (m_decorateAll) {
        DecorateAll();
    } else {
        // The keys were added by AddItem and SetItemText during this flush and moved by RekeyItem,
        // so they match the items' current keys.
        for (uint32_t key : std::as_const(m_undecorated))
            if (QTreeWidgetItem* item = m_byKey.value(key, nullptr)) Decorate(item, m_items.FindSite(key));
    }
    // Cleared after either branch, since a full decoration covers these items too.
    m_undecorated.clear();
    m_decorateAll = false;
}

void CErrorPane::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_tree->setFocus();
}

void CErrorPane::AddItem(uint32_t parentKey, uint32_t key, const std::string& text, int image) {
    // A zero parent key, or one with no item, puts the new item at the top level.
    QTreeWidgetItem* parent = parentKey ? m_byKey.value(parentKey, nullptr) : nullptr;
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(text)));
    item->setIcon(0, PaneIcon(image));
    item->setData(0, kKeyRole, key);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    m_byKey.insert(key, item);
    // Marked after the flush, once the error tree's path for this key is complete.
    m_undecorated.insert(key);
}

void CErrorPane::RemoveItem(uint32_t key) {
    // take drops the item's own key; the lambda then drops every descendant's key, because the
    // delete frees the whole subtree and the hash must not keep pointers to it.
    QTreeWidgetItem* item = m_byKey.take(key);
    if (!item) return;
    std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* i) {
        for (int c = 0; c < i->childCount(); ++c) {
            m_byKey.remove(i->child(c)->data(0, kKeyRole).toUInt());
            forget(i->child(c));
        }
    };
    forget(item);
    delete item;
}

void CErrorPane::RekeyItem(uint32_t oldKey, uint32_t newKey) {
    QTreeWidgetItem* item = m_byKey.take(oldKey);
    if (!item) return;
    item->setData(0, kKeyRole, newKey);
    m_byKey.insert(newKey, item);
    // A mark still owed follows the item to its new key.
    if (m_undecorated.remove(oldKey)) m_undecorated.insert(newKey);
}

void CErrorPane::SetItemText(uint32_t key, const std::string& text) {
    if (QTreeWidgetItem* item = m_byKey.value(key, nullptr)) {
        item->setText(0, QString::fromStdString(text));
        // The new text replaces the marked line, so the item is marked again after the flush.
        m_undecorated.insert(key);
    }
}

void CErrorPane::ExpandItem(uint32_t key) {
    if (QTreeWidgetItem* item = m_byKey.value(key, nullptr)) item->setExpanded(true);
}

void CErrorPane::ClearItems() {
    // The widget's clear deletes every item, so the hash is emptied with it.
    m_byKey.clear();
    m_tree->clear();
}

} // namespace talvo::ui
