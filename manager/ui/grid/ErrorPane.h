#pragma once
// The error pane: every site that is not connected or reports an error, as a tree by tab and
// group, whichever tab is open. A double click on a site jumps to its row.
#include <QHash>
#include <QWidget>
#include <functional>

#include "manager/grid/ErrorTree.h"
#include "manager/link/EventRecorder.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace talvo::ui {

class CErrorPane : public QWidget, public keldra::IErrorPane, private grid::IErrorTreeView {
    Q_OBJECT
public:
    explicit CErrorPane(const CSiteModel& model, QWidget* parent = nullptr);

    // A site's state changed: -1 connected without error, 0 not connected, 1 error; with the
    // reason its address cannot be reached, if that is why.
    void UpdateSite(int tab, int kind, int group, int site, int state, const std::string& reason) override;
    void Clear();
    // After the project's tabs, groups or sites changed: items take their new keys.
    void Rekey();
    // A tab, group or site was renamed; key is the one it had before.
    void Rename(uint32_t key, const std::string& text) { m_items.Rename(key, text); }

    QTreeWidget* Tree() const { return m_tree; }
    const grid::CErrorTree& Items() const { return m_items; }
    // The tree item with this key, or null.
    QTreeWidgetItem* Item(uint32_t key) const { return m_byKey.value(key, nullptr); }

signals:
    // A site item was double-clicked: the tab host selects the site's row.
    void siteActivated(uint32_t key);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void AddItem(uint32_t parentKey, uint32_t key, const std::string& text, int image) override;
    void RemoveItem(uint32_t key) override;
    void RekeyItem(uint32_t oldKey, uint32_t newKey) override;
    void SetItemText(uint32_t key, const std::string& text) override;
    void ExpandItem(uint32_t key) override;
    void ClearItems() override;

    const CSiteModel& m_model;
    QTreeWidget* m_tree;
    grid::CErrorTree m_items;
    QHash<uint32_t, QTreeWidgetItem*> m_byKey;
};

} // namespace talvo::ui
