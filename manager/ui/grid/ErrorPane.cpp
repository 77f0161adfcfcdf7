#include "manager/ui/grid/ErrorPane.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "manager/ui/grid/StatusImages.h"

namespace talvo::ui {

namespace {
constexpr int kKeyRole = Qt::UserRole + 1;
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
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) emit siteActivated(item->data(0, kKeyRole).toUInt());
    });
}

void CErrorPane::UpdateSite(int tab, int kind, int group, int site, int state, const std::string& reason) {
    m_items.UpdateSite(m_model, tab, kind, group, site, state, reason);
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
