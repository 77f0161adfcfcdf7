#pragma once
// The error pane: every site that is not connected or reports an error, as a tree by tab and
// group, whichever tab is open. A double click on a site jumps to its row. The sites' own
// changes reach the tree widget in batches at most every 250 ms (a building losing power
// changes thousands of items); edits by the operator and the accessors show at once.
#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>

#include "manager/alerts/AlertCommands.h"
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

    // Rooms' alarms: each faulty room's line says what is wrong since when and whether it is
    // acknowledged or in maintenance; its menu (right-click) acknowledges and plans maintenance.
    void SetAlerts(alerts::CAlertCenter* center, alerts::IAlertDialogs* dialogs);
    // The rooms' marks changed: every site line is drawn again with the next batch.
    void ShowAlarms();
    bool HidesKnown() const { return m_hideKnown; }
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
    // The item's room, or its tab or group, and the rooms under it.
    alerts::AlertChoice ChoiceOf(uint32_t key) const;
    // A site item's line with its room's alarm mark.
    void Decorate(QTreeWidgetItem* item, const grid::CErrorTree::SitePath& path);
    void DecorateAll();
    void RunMenu(const QPoint& pos);
    // Hands the held changes to the tree widget now, or when they are due; the site items they
    // create or retext, or every one after ShowAlarms, take their marks with them.
    bool Pending() const { return m_batch.Pending() || m_decorateAll; }
    void FlushNow();
    void FlushWhenDue();
    void Flush(grid::CErrorTreeBatch::Clock::time_point now);

    const CSiteModel& m_model;
    QTreeWidget* m_tree;
    grid::CErrorTreeBatch m_batch;
    grid::CErrorTree m_items;
    QTimer* m_flushTimer;
    QHash<uint32_t, QTreeWidgetItem*> m_byKey;
    alerts::CAlertCenter* m_alerts = nullptr;
    alerts::IAlertDialogs* m_alertDialogs = nullptr;
    bool m_hideKnown = false;
    // Site items a flush created or retexted, to be marked once it is done; their keys follow
    // the flush's rekeys.
    QSet<uint32_t> m_undecorated;
    bool m_decorateAll = false;
};

} // namespace talvo::ui
