#include "manager/ui/grid/ErrorPane.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/LanguageText.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/StatusImages.h"

namespace talvo::ui {

namespace {
constexpr int kKeyRole = Qt::UserRole + 1;
// The pane's check mark: an acknowledged room or one in maintenance.
constexpr int kPaneImageCheck = 4;
}

CErrorPane::CErrorPane(const CSiteModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_tree(new QTreeWidget(this)), m_items(this) {
    setObjectName("CPaneError");
    m_tree->setObjectName("ErrorTree");
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(kImageSize, kImageSize));
    m_tree->setRootIsDecorated(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CErrorPane::RunMenu);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) emit siteActivated(item->data(0, kKeyRole).toUInt());
    });
}

void CErrorPane::UpdateSite(int tab, int kind, int group, int site, int state, const std::string& reason) {
    m_items.UpdateSite(m_model, tab, kind, group, site, state, reason);
}

void CErrorPane::SetAlerts(alerts::CAlertCenter* center, alerts::IAlertDialogs* dialogs) {
    m_alerts = center;
    m_alertDialogs = dialogs;
    ShowAlarms();
}

alerts::AlertChoice CErrorPane::ChoiceOf(uint32_t key) const {
    alerts::AlertChoice choice;
    const SiteKeyParts parts = SplitSiteKey(key);
    MODELINFO tab;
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

void CErrorPane::Decorate(QTreeWidgetItem* item) {
    const uint32_t key = item->data(0, kKeyRole).toUInt();
    if (!m_alerts || SplitSiteKey(key).site < 0) return;
    const alerts::AlertChoice choice = ChoiceOf(key);
    const grid::CErrorTree::Node* node = m_items.Find(key);
    if (choice.rooms.size() != 1 || !node) return;
    const alerts::RoomName& room = choice.rooms.front();
    const alerts::RoomAlarm* alarm = m_alerts->Find(room);
    if (!alarm) {
        item->setText(0, QString::fromStdString(grid::CErrorTree::Shown(*node)));
        item->setIcon(0, PaneIcon(node->image));
        item->setHidden(false);
        return;
    }
    item->setText(0, QString::fromStdString(alerts::PaneRoomText(grid::CErrorTree::Shown(*node), *alarm,
                                                                 m_alerts->AckOf(room), m_alerts->MaintenanceOf(room))));
    const bool known = alerts::IsKnown(alarm->mark);
    item->setIcon(0, PaneIcon(known ? kPaneImageCheck : node->image));
    item->setHidden(m_hideKnown && known);
}

void CErrorPane::ShowAlarms() {
    for (QTreeWidgetItem* item : std::as_const(m_byKey))
        Decorate(item);
}

void CErrorPane::RunMenu(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!m_alerts) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("IDR_PANEERROR_MENU"));
    const alerts::AlertChoice choice = item ? ChoiceOf(item->data(0, kKeyRole).toUInt()) : alerts::AlertChoice();
    if (item) {
        for (const alerts::AlertMenuEntry& e : alerts::AlertMenu()) {
            QAction* action = menu.addAction(QString::fromStdString(LoadText(e.textKey)));
            action->setObjectName(e.textKey);
            action->setData(e.id);
            action->setEnabled(m_alertDialogs && alerts::IsAlertCommandEnabled(e.id, choice, *m_alerts));
        }
        menu.addSeparator();
    }
    QAction* hide = menu.addAction(QString::fromStdString(LoadText("IDM_ALERT_HIDEKNOWN")));
    hide->setObjectName(QStringLiteral("IDM_ALERT_HIDEKNOWN"));
    hide->setData(alerts::kCmdHideKnown);
    hide->setCheckable(true);
    hide->setChecked(m_hideKnown);
    QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(pos));
    if (!chosen) return;
    const int command = chosen->data().toInt();
    if (command == alerts::kCmdHideKnown) {
        m_hideKnown = !m_hideKnown;
        ShowAlarms();
    } else if (m_alertDialogs) {
        alerts::RunAlertCommand(command, choice, *m_alerts, *m_alertDialogs);
    }
}

void CErrorPane::Clear() {
    m_items.Clear();
}

void CErrorPane::Rekey() {
    m_items.Rekey(m_model);
}

void CErrorPane::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_tree->setFocus();
}

void CErrorPane::AddItem(uint32_t parentKey, uint32_t key, const std::string& text, int image) {
    QTreeWidgetItem* parent = parentKey ? m_byKey.value(parentKey, nullptr) : nullptr;
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(text)));
    item->setIcon(0, PaneIcon(image));
    item->setData(0, kKeyRole, key);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    m_byKey.insert(key, item);
    Decorate(item);
}

void CErrorPane::RemoveItem(uint32_t key) {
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
}

void CErrorPane::SetItemText(uint32_t key, const std::string& text) {
    if (QTreeWidgetItem* item = m_byKey.value(key, nullptr)) item->setText(0, QString::fromStdString(text));
}

void CErrorPane::ExpandItem(uint32_t key) {
    if (QTreeWidgetItem* item = m_byKey.value(key, nullptr)) item->setExpanded(true);
}

void CErrorPane::ClearItems() {
    m_byKey.clear();
    m_tree->clear();
}

} // namespace talvo::ui
