/*
 * A tree view over one tab's status grid model: it takes the model as its child, sizes and hides
 * columns from the settings and from sample texts, and keeps every group expanded as rows arrive
 * or move. Tab and group rows get their titles drawn in bold over the row. The current row is
 * turned into a selection or a target that menus and commands use. Delete, F2, Enter and
 * double-clicks become commands, and right-clicks on rows or column titles become signals carrying
 * a screen position. The link-health column's visibility is passed on to the model, so that the
 * model updates those cells only while the column is shown.
 */
#include "manager/ui/grid/StatusGridView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "common/LanguageText.h"
#include "manager/grid/GridCells.h"
#include "manager/grid/LinkHealthCells.h"

namespace talvo::ui {

namespace {

// Builds the menu from the entry tree, recursing into submenus with the same selection. Each
// command action carries its command id as data and its text key as object name, and is enabled or
// disabled for the current selection.
void AddEntries(QMenu* menu, const std::vector<grid::MenuEntry>& entries, const grid::GridSelection& selection) {
    for (const grid::MenuEntry& e : entries) {
        switch (e.kind) {
        case grid::MenuEntry::Separator: menu->addSeparator(); break;
        case grid::MenuEntry::Submenu:
            AddEntries(menu->addMenu(QString::fromStdString(LoadText(e.textKey))), e.entries, selection);
            break;
        case grid::MenuEntry::Command: {
            QAction* action = menu->addAction(QString::fromStdString(LoadText(e.textKey)));
            action->setData(e.id);
            action->setObjectName(e.textKey);
            action->setEnabled(grid::IsCommandEnabled(e.id, selection));
            break;
        }
        }
    }
}

} // namespace

CStatusGridView::CStatusGridView(CStatusGridModel* model, const ManagerSettings& settings, QWidget* parent)
    : QTreeView(parent), m_model(model) {
    // The view owns the model from here on, so the model is deleted with the view as a Qt child.
    model->setParent(this);
    setObjectName(QString::fromStdString(model->TabName()));
    setModel(model);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    setIndentation(14);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(true);
    // Each column starts at its fitted width; the settings decide which columns are hidden.
    for (int column = 0; column < grid::kColumnCount; ++column) {
        head->resizeSection(column, FittedWidth(column));
        head->setSectionHidden(column, !grid::ColumnShown(column, settings));
    }
    // The hidden key, tab, group and state columns stay in the model; out of the way, the
    // tree is drawn in the first shown column.
    for (int column = grid::kColState; column >= grid::kColKey; --column)
        head->moveSection(head->visualIndex(column), grid::kColumnCount - 1);
    // The expand arrows and indentation are drawn in the connection column rather than in the
    // hidden key column.
    setTreePosition(grid::kColConnection);
    // This also tells the model whether to keep the health cells up to date.
    ShowLinkHealthColumn(grid::LinkHealthColumnChosen());
    // A right-click on the column titles offers the link-health column.
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(head, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) { emit headerMenuRequested(header()->viewport()->mapToGlobal(at)); });

    // New groups under the tab row are expanded as they arrive. After a reset or a layout change,
    // the whole tree is expanded again so that no group is left collapsed.
    connect(model, &QAbstractItemModel::rowsInserted, this, &CStatusGridView::ExpandGroups);
    connect(model, &QAbstractItemModel::modelReset, this, &CStatusGridView::ShowAllRows);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CStatusGridView::ShowAllRows);
    ShowAllRows();
}

// The width is the largest of the configured width, the title plus two paddings, and each sample
// text plus the image and one padding. With 16 px icons, image is 16 + 4 = 20, so an 80 px sample
// needs 20 + 80 + 12 = 112 px.
int CStatusGridView::FittedWidth(int column) const {
    constexpr int kCellPadding = 12;  // the cell's margins and the section's edge
    constexpr int kImageGap = 4;
    const int image = grid::ColumnHasImage(column) ? iconSize().width() + kImageGap : 0;
    int width = grid::ColumnWidth(column);
    // Three indentation steps leave room for the tree's depth of tab, group and site.
    if (column == grid::kColConnection) width = std::max(width, image) + 3 * indentation();  // the tree above the site rows
    if (column < grid::kColConnection || column > grid::kColInfo) return width;  // never shown
    const QFontMetrics text(font());
    const QFontMetrics title(header()->font());
    width = std::max(width, title.horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString()) +
                                2 * kCellPadding);
    for (const std::string& sample : grid::ColumnSamples(column, m_model->Texts()))
        width = std::max(width, image + text.horizontalAdvance(QString::fromStdString(sample)) + kCellPadding);
    return width;
}

CStatusGridView::~CStatusGridView() {
    // Letting go of the model clears the selection; a view on its way out reports no change.
    blockSignals(true);
    // The model is detached here, before it is deleted as a child of this view.
    setModel(nullptr);
}

void CStatusGridView::ShowAllRows() {
    expandAll();
}

void CStatusGridView::ShowLinkHealthColumn(bool shown) {
    header()->setSectionHidden(grid::kColHealth, !shown);
    // A section reporting zero width is given its configured width, so that showing the column
    // makes it visible.
    if (shown && header()->sectionSize(grid::kColHealth) == 0) header()->resizeSection(grid::kColHealth, grid::ColumnWidth(grid::kColHealth));
    m_model->SetLinkHealthShown(shown);
}

bool CStatusGridView::IsLinkHealthColumnShown() const {
    return !header()->isSectionHidden(grid::kColHealth);
}

// The single checkable action mirrors the column's current state; the caller acts on the choice
// and the parent owns the menu.
QMenu* CStatusGridView::BuildHeaderMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("LinkHealthHeaderMenu");
    QAction* show = menu->addAction(QString::fromStdString(LoadText("IDM_VIEWLIST_KELDRA_LINKHEALTH")));
    show->setObjectName("IDM_VIEWLIST_KELDRA_LINKHEALTH");
    show->setCheckable(true);
    show->setChecked(IsLinkHealthColumnShown());
    return menu;
}

void CStatusGridView::ExpandGroups(const QModelIndex& parent, int first, int last) {
    // Only groups inserted directly under the tab row are expanded here. Site rows inserted under
    // a group return early.
    if (!parent.isValid() || m_model->Kind(parent) != CStatusGridModel::TabRow) return;
    for (int g = first; g <= last; ++g)
        expand(m_model->index(g, 0, parent));
    expand(parent);
}

// After the default drawing, tab and group rows get their title in bold. The title starts one
// indentation step past the tree column per depth level plus 4 px, and its colour follows the
// row's selection.
void CStatusGridView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    const CStatusGridModel::RowKind kind = m_model->Kind(index);
    if (kind != CStatusGridModel::TabRow && kind != CStatusGridModel::GroupRow) return;
    const int depth = kind == CStatusGridModel::TabRow ? 0 : 1;
    QRect text = option.rect;
    text.setLeft(columnViewportPosition(treePosition()) + indentation() * (depth + 1) + 4);
    painter->save();
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    const bool selected = selectionModel()->isRowSelected(index.row(), index.parent());
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_model->data(index, CStatusGridModel::TitleRole).toString());
    painter->restore();
}

grid::GridSelection CStatusGridView::Selection() const {
    const QModelIndex current = currentIndex();
    // With no selected current row, the whole tab is the selection, named after the tab.
    if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), current.parent())) {
        grid::GridSelection s = grid::SelectTab(m_model->TabIndex());
        s.name = m_model->TabName();
        return s;
    }
    // The key decides the selection's kind; the tab row is then replaced by a tab selection.
    grid::GridSelection s = grid::SelectRow(m_model->Key(current));
    if (m_model->Kind(current) == CStatusGridModel::TabRow) s = grid::SelectTab(m_model->TabIndex());
    // Site and placeholder rows carry site info: a site takes its site name and address, and other
    // kinds take the group name. Group rows without info fall back to their title.
    if (const keldra::SiteRow* info = m_model->SiteInfo(current)) {
        s.name = s.kind == grid::GridSelection::Site ? info->site : info->group;
        s.address = s.kind == grid::GridSelection::Site ? info->address : std::string();
    } else if (m_model->Kind(current) == CStatusGridModel::GroupRow) {
        s.name = m_model->data(current, CStatusGridModel::TitleRole).toString().toStdString();
    }
    if (s.kind == grid::GridSelection::Tab) s.name = m_model->TabName();
    return s;
}

bool CStatusGridView::SelectKey(uint32_t key) {
    QModelIndex at = m_model->FindRow(key);
    // Returns false when no row has the key, leaving the current row unchanged.
    if (!at.isValid()) return false;
    // The key column is hidden at the far right: the view scrolls to the site's name instead.
    scrollTo(at.siblingAtColumn(grid::kColSite));
    setCurrentIndex(at);
    return true;
}

QMenu* CStatusGridView::BuildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("IDR_VIEWLISTKELDRA_MENU");
    AddEntries(menu, grid::GridContextMenu(), Selection());
    return menu;
}

grid::GridTarget CStatusGridView::Target() const {
    const grid::GridSelection s = Selection();
    grid::GridTarget target;
    target.kind = s.kind;
    target.tab = m_model->TabName();
    const QModelIndex current = currentIndex();
    // A tab target carries only the tab name. Otherwise the group comes from the row's info or the
    // group row's title, and the site name is added only for a site.
    if (s.kind == grid::GridSelection::Tab) return target;
    if (const keldra::SiteRow* info = m_model->SiteInfo(current)) {
        target.group = info->group;
        if (s.kind == grid::GridSelection::Site) target.site = info->site;
    } else {
        target.group = m_model->data(current, CStatusGridModel::TitleRole).toString().toStdString();
    }
    return target;
}

void CStatusGridView::contextMenuEvent(QContextMenuEvent* event) {
    // Below the rows nothing is chosen: the menu is the tab's (new group, new tab).
    if (event->reason() == QContextMenuEvent::Mouse && !indexAt(viewport()->mapFromGlobal(event->globalPos())).isValid()) {
        // With the selection cleared, Selection() falls back to the tab. A menu opened from the
        // keyboard keeps the current row.
        selectionModel()->clear();
    }
    emit menuRequested(event->globalPos());
}

void CStatusGridView::keyPressEvent(QKeyEvent* event) {
    grid::GridKey key = grid::GridKey::Other;
    // Only unmodified or keypad keys are mapped. A zero command from CommandForKey leaves the key
    // to the tree view, for navigation.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Delete: key = grid::GridKey::Delete; break;
        case Qt::Key_F2: key = grid::GridKey::F2; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: key = grid::GridKey::Enter; break;
        default: break;
        }
    }
    if (const int command = grid::CommandForKey(key)) {
        event->accept();
        emit commandRequested(command);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CStatusGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // Only a left double-click opens the setup command.
    if (event->button() != Qt::LeftButton) return;
    // Runs after the click has been handled, as a posted command would.
    QMetaObject::invokeMethod(this, [this] { emit commandRequested(grid::kCmdLaunchSetup); }, Qt::QueuedConnection);
}

void CStatusGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Either a current-row change or a selection change emits this signal, so listeners re-read
    // Selection() after both.
    emit selectedRowChanged();
}

void CStatusGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    emit selectedRowChanged();
}

} // namespace talvo::ui
