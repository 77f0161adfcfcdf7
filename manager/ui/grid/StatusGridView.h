#pragma once
// One tab's status grid: a tree view over the tab's rows with the columns the operator chose,
// the context menu of control and edit commands, the double click that starts the setup
// program, and the keys of the edit commands (Delete, F2, Enter). The commands and the menu
// run in the tab host, which knows every tab.
#include <QTreeView>
#include <functional>

#include "manager/grid/GridCommands.h"
#include "manager/model/ManagerSettings.h"
#include "manager/ui/grid/StatusGridModel.h"

class QMenu;

namespace talvo::ui {

class CStatusGridView : public QTreeView {
    Q_OBJECT
public:
    // Takes ownership of the model (and so of its sites' links).
    CStatusGridView(CStatusGridModel* model, const ManagerSettings& settings, QWidget* parent = nullptr);
    ~CStatusGridView() override;

    CStatusGridModel* GridModel() const { return m_model; }
    // What the selected row stands for, with the name the remove question uses.
    grid::GridSelection Selection() const;
    // The same by name, as a command finds it again after the project changed.
    grid::GridTarget Target() const;
    // Selects the row with this key; false when there is none.
    bool SelectKey(uint32_t key);
    // The context menu for the current selection, texts from the language file (the caller
    // owns it). Each action carries its command id as data.
    QMenu* BuildContextMenu(QWidget* parent);
    // Expands the tab and every group.
    void ShowAllRows();
    // Shows or hides the link-health column (its cells are kept only while it is shown).
    void ShowLinkHealthColumn(bool shown);
    bool IsLinkHealthColumnShown() const;
    // The column titles' menu: "Show Link Health" with its check mark (the caller owns it).
    QMenu* BuildHeaderMenu(QWidget* parent);

signals:
    void commandRequested(int command);
    // A right-click (or the menu key): the context menu for the selection, at this point.
    void menuRequested(const QPoint& globalPos);
    // The selected row changed (or the tab became active): the log pane follows.
    void selectedRowChanged();
    // A right-click on the column titles: their menu (BuildHeaderMenu), at this point.
    void headerMenuRequested(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A mouse click makes the row current before it selects it: the log pane follows the
    // selection too, or a clicked room would show nothing.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Tab and group rows carry their name across the whole row.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A column's width as created: its least width, or what its title and texts need.
    int FittedWidth(int column) const;
    void ExpandGroups(const QModelIndex& parent, int first, int last);

    CStatusGridModel* m_model;
};

} // namespace talvo::ui
