#pragma once
// The error pane: every site that is not connected or reports an error, as a tree by tab and
// group, whichever tab is open. A double click on a site jumps to its row. The sites' own
// changes reach the tree widget in batches at most every 100 ms (a building losing power
// changes thousands of items); edits by the operator and the accessors show at once.
#include <QHash>
#include <QWidget>
#include <functional>

#include "manager/grid/ErrorTree.h"
#include "manager/grid/ErrorTreeBatch.h"
#include "manager/link/EventRecorder.h"

class QTimer;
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
    void Rename(uint32_t key, const std::string& text);

    // The tree widget with every change so far.
    QTreeWidget* Tree();
    const grid::CErrorTree& Items() const { return m_items; }
    // The tree item with this key, or null.
    QTreeWidgetItem* Item(uint32_t key);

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
    // Hands the held changes to the tree widget now, or when they are due.
    void FlushNow();
    void FlushWhenDue();

    const CSiteModel& m_model;
    QTreeWidget* m_tree;
    grid::CErrorTreeBatch m_batch;
    grid::CErrorTree m_items;
    QTimer* m_flushTimer;
    QHash<uint32_t, QTreeWidgetItem*> m_byKey;
};

} // namespace talvo::ui
