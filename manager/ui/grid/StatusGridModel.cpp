/*
 * Presents one project tab as a three-level Qt item model: a single tab row at the root, its
 * groups beneath it, and in each group its site rows plus one placeholder row keyed with the
 * group's key. The index's internal pointer tells the levels apart: null for the tab row, the
 * model itself for group rows, and the owning Group for site and placeholder rows. Each site row
 * owns a CKELDRA; RefreshRow finds the row through m_rowsBySite and announces each changed cell. A
 * timer sweeps link health, and Rekey re-sorts groups and rows by key while keeping persistent
 * indexes.
 */
#include "manager/ui/grid/StatusGridModel.h"

#include <QFont>
#include <algorithm>

#include "manager/grid/SiteKeys.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/StatusImages.h"

namespace talvo::ui {

using grid::GridColumn;

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CStatusGridModel::CStatusGridModel(GridServices services, int tabIndex, const std::string& tabName, QObject* parent)
    : QAbstractItemModel(parent), m_services(services), m_tabIndex(tabIndex), m_tabName(tabName),
      m_healthTimer(new QTimer(this)) {
    // The health sweep runs from construction on, at kHealthSweepMs, whether or not rows are
    // loaded.
    m_healthTimer->setInterval(kHealthSweepMs);
    connect(m_healthTimer, &QTimer::timeout, this, &CStatusGridModel::SweepLinkHealth);
    m_healthTimer->start();
}

CStatusGridModel::~CStatusGridModel() {
    // Closes every site link; Disconnect also drops the row's m_rowsBySite entry.
    for (auto& group : m_groups)
        for (auto& row : group->rows)
            Disconnect(*row);
}

// The row's indexes come from the key's parts, not from m_tabIndex; a row without a site is a
// placeholder and keeps empty site, address, link and description.
std::unique_ptr<CStatusGridModel::Row> CStatusGridModel::MakeRow(const std::string& groupName, uint32_t key,
                                                                 const SITEINFO* site) {
    auto row = std::make_unique<Row>();
    SiteKeyParts parts = SplitSiteKey(key);
    row->key = key;
    row->info.tab = m_tabName;
    row->info.group = groupName;
    row->info.tabIndex = parts.model;
    row->info.groupIndex = parts.group;
    row->info.siteIndex = parts.site;
    row->placeholder = site == nullptr;
    if (site) {
        row->info.site = site->name;
        row->info.address = site->addr;
        row->link = site->link;
        row->description = site->desc;
    }
    return row;
}

void CStatusGridModel::Connect(Row& row) {
    if (row.placeholder) return;
    // Each site gets its own CKELDRA with this model passed in; the map lets RefreshRow find the
    // row from the site.
    row.site = std::make_unique<CKELDRA>(m_services.dispatcher, *this, 0, row.info.address, m_services.errorWatch);
    m_rowsBySite[row.site.get()] = &row;
    // Connect only follows a successful Create; either way row.site is set, so the row no longer
    // counts as pending.
    if (row.site->Create()) row.site->Connect();
}

void CStatusGridModel::Disconnect(Row& row) {
    if (!row.site) return;
    // The map entry goes before the reset, so RefreshRow never finds a destroyed site.
    m_rowsBySite.erase(row.site.get());
    row.site.reset(); // closes the link: the disconnect message goes out now
}

void CStatusGridModel::LoadRows(const CSiteModel& model) {
    MODELINFO tab;
    // An unknown tab leaves the rows as they were.
    if (!model.GetModel(m_tabIndex, tab)) return;
    beginResetModel();
    m_groups.clear();
    for (const GROUPINFO& g : tab.groups) {
        auto group = std::make_unique<Group>();
        group->name = g.name;
        group->key = MakeSiteKey(tab.id, g.id, -1, tab.type);
        for (const SITEINFO& s : g.sites)
            group->rows.push_back(MakeRow(g.name, MakeSiteKey(tab.id, g.id, s.id, tab.type), &s));
        // Each group's placeholder comes after its sites and carries the group's own key.
        group->rows.push_back(MakeRow(g.name, group->key, nullptr));
        m_groups.push_back(std::move(group));
    }
    endResetModel();
    // Created on the first load and reused by later ones.
    if (!m_connectTimer) {
        m_connectTimer = new QTimer(this);
        // A zero interval fires whenever the event loop is free, so links open in batches without
        // holding up the window.
        m_connectTimer->setInterval(0);
        connect(m_connectTimer, &QTimer::timeout, this, &CStatusGridModel::ConnectLoadedRows);
    }
    m_connectTimer->start();
}

void CStatusGridModel::ConnectLoadedRows() {
    // Opens at most 25 links per tick; the timer stops only after a pass finds none left. For
    // example, 60 sites take three ticks of 25, 25 and 10, the last one also stopping the timer.
    constexpr int kBatch = 25;
    int started = 0;
    for (auto& group : m_groups) {
        for (auto& row : group->rows) {
            // Rows already given a site, by AddSite or earlier ticks, are skipped.
            if (row->placeholder || row->site) continue;
            Connect(*row);
            if (++started == kBatch) return;
        }
    }
    m_connectTimer->stop();
}

int CStatusGridModel::PendingLinks() const {
    int pending = 0;
    for (const auto& group : m_groups)
        for (const auto& row : group->rows)
            pending += !row->placeholder && !row->site;
    return pending;
}

void CStatusGridModel::AddGroup(const GROUPINFO& g, uint32_t groupKey) {
    auto group = std::make_unique<Group>();
    group->name = g.name;
    group->key = groupKey;
    // A new group starts with only its placeholder.
    group->rows.push_back(MakeRow(g.name, groupKey, nullptr));
    int position = 0;
    // Goes before the first group whose key is not smaller: groups keyed 3 and 7 take a new 5 at
    // position 1.
    while (position < int(m_groups.size()) && m_groups[position]->key < groupKey)
        ++position;
    beginInsertRows(TabIndexRow(), position, position);
    m_groups.insert(m_groups.begin() + position, std::move(group));
    endInsertRows();
}

void CStatusGridModel::AddSite(const std::string& groupName, uint32_t key, const SITEINFO& site) {
    // The group is found by name, not key; an unknown name adds nothing.
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto& g) { return g->name == groupName; });
    if (it == m_groups.end()) return;
    Group& group = **it;
    int position = 0;
    while (position < int(group.rows.size()) && group.rows[position]->key < key)
        ++position;
    beginInsertRows(GroupIndex(int(it - m_groups.begin())), position, position);
    group.rows.insert(group.rows.begin() + position, MakeRow(groupName, key, &site));
    endInsertRows();
    // Connected at once, after views have been told of the row.
    Connect(*group.rows[position]);
}

void CStatusGridModel::UpdateSite(uint32_t key, const SITEINFO& site) {
    QModelIndex at = FindRow(key);
    Row* row = const_cast<Row*>(RowOf(at));
    // Unknown keys and placeholders are left alone.
    if (!row || row->placeholder) return;
    row->info.site = site.name;
    row->link = site.link;
    row->description = site.desc;
    // A new address resets the connection image and state and, when a site is open, moves its link
    // to the new address.
    if (row->info.address != site.addr) {
        row->info.address = site.addr;
        row->cells.connectionImage = grid::kImageNotConnected;
        // The next refresh decides the state afresh, so the error pane hears of the moved site.
        row->info.state = keldra::kSiteStateNew;
        if (row->site) {
            row->site->ChangeAddress(site.addr);
        }
    }
    // The whole row is announced, all columns.
    emit dataChanged(index(at.row(), 0, at.parent()), index(at.row(), grid::kColumnCount - 1, at.parent()));
}

void CStatusGridModel::RemoveRows(uint32_t key) {
    SiteKeyParts parts = SplitSiteKey(key);
    // A key with a site part removes that one row; otherwise the loop removes the group with that
    // key, or every group when the group part is negative (a tab key).
    if (parts.site >= 0) {
        QModelIndex at = FindRow(key);
        const Group* group = GroupOf(at);
        if (!group || Kind(at) != SiteRow) return;
        Row& row = *group->rows[at.row()];
        // The link closes before its row is freed.
        Disconnect(row);
        beginRemoveRows(at.parent(), at.row(), at.row());
        const_cast<Group*>(group)->rows.erase(group->rows.begin() + at.row());
        endRemoveRows();
        return;
    }
    // Walks backwards, so an erase does not shift groups still to be visited.
    for (int position = int(m_groups.size()) - 1; position >= 0; --position) {
        Group& group = *m_groups[position];
        if (parts.group >= 0 && group.key != key) continue;
        for (auto& row : group.rows)
            Disconnect(*row);
        beginRemoveRows(TabIndexRow(), position, position);
        m_groups.erase(m_groups.begin() + position);
        endRemoveRows();
    }
}

void CStatusGridModel::RenameTab(const std::string& name) {
    m_tabName = name;
    for (auto& group : m_groups)
        for (auto& row : group->rows)
            row->info.tab = name;
    // The tab row first, then the tab column of each group's rows, one range per group.
    emit dataChanged(TabIndexRow(), index(0, grid::kColumnCount - 1));
    for (int g = 0; g < int(m_groups.size()); ++g)
        if (!m_groups[g]->rows.empty())
            emit dataChanged(RowIndex(m_groups[g].get(), 0, grid::kColTab),
                             RowIndex(m_groups[g].get(), int(m_groups[g]->rows.size()) - 1, grid::kColTab));
}

void CStatusGridModel::RenameGroup(uint32_t groupKey, const std::string& name) {
    Group* group = FindGroup(groupKey);
    if (!group) return;
    group->name = name;
    for (auto& row : group->rows)
        row->info.group = name;
    int position = GroupPosition(group);
    // The group row's cells, then the group column of its rows.
    emit dataChanged(GroupIndex(position), index(position, grid::kColumnCount - 1, TabIndexRow()));
    emit dataChanged(RowIndex(group, 0, grid::kColGroup), RowIndex(group, int(group->rows.size()) - 1, grid::kColGroup));
}

void CStatusGridModel::Rekey(const CSiteModel& model) {
    // The tab, each group and each row are looked up again by name, so renumbered items take their
    // new ids; a name no longer found keeps its old key.
    uint32_t tabKey = grid::KeyForNames(model, m_tabName, "", "");
    if (tabKey != grid::kNoKey) m_tabIndex = SplitSiteKey(tabKey).model;
    for (auto& group : m_groups) {
        uint32_t key = grid::KeyForNames(model, m_tabName, group->name, "");
        if (key != grid::kNoKey) group->key = key;
        for (auto& row : group->rows) {
            uint32_t rowKey = grid::KeyForNames(model, m_tabName, group->name, row->info.site);
            if (rowKey == grid::kNoKey) continue;
            SiteKeyParts parts = SplitSiteKey(rowKey);
            row->key = rowKey;
            row->info.tabIndex = parts.model;
            row->info.groupIndex = parts.group;
            row->info.siteIndex = parts.site;
        }
    }
    // The new keys may be out of order; Reorder sorts them.
    Reorder();
    // Tab and group rows announce only KeyRole; each group's rows are announced whole.
    emit dataChanged(TabIndexRow(), TabIndexRow(), {KeyRole});
    for (auto& group : m_groups) {
        int position = GroupPosition(group.get());
        emit dataChanged(GroupIndex(position), GroupIndex(position), {KeyRole});
        emit dataChanged(RowIndex(group.get(), 0), RowIndex(group.get(), int(group->rows.size()) - 1));
    }
}

void CStatusGridModel::Reorder() {
    auto byKey = [](const auto& a, const auto& b) { return a->key < b->key; };
    // Already in key order: nothing is emitted, so views keep their layout as is.
    bool sorted = std::is_sorted(m_groups.begin(), m_groups.end(), byKey);
    for (auto& group : m_groups)
        sorted = sorted && std::is_sorted(group->rows.begin(), group->rows.end(), byKey);
    if (sorted) return;

    emit layoutAboutToBeChanged();
    // Persistent indexes follow the object they point at.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<const void*, int>> targets;
    for (const QModelIndex& i : before) {
        const void* object = nullptr;
        if (Kind(i) == GroupRow) object = GroupOf(i);
        else if (Kind(i) == SiteRow || Kind(i) == PlaceholderRow) object = RowOf(i);
        targets.push_back({object, i.column()});
    }
    // Stable sorts: entries with equal keys keep their order.
    std::stable_sort(m_groups.begin(), m_groups.end(), byKey);
    for (auto& group : m_groups)
        std::stable_sort(group->rows.begin(), group->rows.end(), byKey);
    QModelIndexList after;
    for (int n = 0; n < before.size(); ++n) {
        const auto [object, column] = targets[n];
        QModelIndex moved = before[n];
        for (int g = 0; object && g < int(m_groups.size()); ++g) {
            const Group* group = m_groups[g].get();
            // A group index is rebuilt under the tab row at the group's new position; a row index
            // at its new row number under the same Group.
            if (group == object) moved = index(g, column, TabIndexRow());
            for (int r = 0; r < int(group->rows.size()); ++r)
                if (group->rows[r].get() == object) moved = RowIndex(group, r, column);
        }
        after.push_back(moved);
    }
    // Moves the persistent indexes between layoutAboutToBeChanged and layoutChanged, as Qt
    // requires.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

CStatusGridModel::Group* CStatusGridModel::FindGroup(uint32_t groupKey) {
    for (auto& group : m_groups)
        if (group->key == groupKey) return group.get();
    return nullptr;
}

int CStatusGridModel::GroupPosition(const Group* group) const {
    for (int g = 0; g < int(m_groups.size()); ++g)
        if (m_groups[g].get() == group) return g;
    // -1 when the group is not in the model.
    return -1;
}

QModelIndex CStatusGridModel::GroupIndex(int position) const {
    return index(position, 0, TabIndexRow());
}

QModelIndex CStatusGridModel::RowIndex(const Group* group, int position, int column) const {
    // Site and placeholder indexes carry their Group pointer; parent() finds the group's position
    // from it.
    return createIndex(position, column, const_cast<Group*>(group));
}

const CStatusGridModel::Group* CStatusGridModel::GroupOf(const QModelIndex& i) const {
    if (!i.isValid() || !i.internalPointer()) return nullptr;
    // The model's own pointer marks a group row, whose row number picks the group; out of range
    // gives null.
    if (i.internalPointer() == this) return i.row() < int(m_groups.size()) ? m_groups[i.row()].get() : nullptr;
    return static_cast<const Group*>(i.internalPointer());
}

const CStatusGridModel::Row* CStatusGridModel::RowOf(const QModelIndex& i) const {
    if (!i.isValid() || !i.internalPointer() || i.internalPointer() == this) return nullptr;
    const Group* group = static_cast<const Group*>(i.internalPointer());
    return i.row() < int(group->rows.size()) ? group->rows[i.row()].get() : nullptr;
}

CStatusGridModel::RowKind CStatusGridModel::Kind(const QModelIndex& i) const {
    // An invalid index also counts as the tab row.
    if (!i.isValid() || !i.internalPointer()) return TabRow;
    if (i.internalPointer() == this) return GroupRow;
    const Row* row = RowOf(i);
    // An index whose row is out of range counts as a placeholder.
    return row && !row->placeholder ? SiteRow : PlaceholderRow;
}

uint32_t CStatusGridModel::Key(const QModelIndex& i) const {
    switch (Kind(i)) {
    // The tab row's key is built from the tab index with group and site parts -1.
    case TabRow: return MakeSiteKey(m_tabIndex, -1, -1);
    // 0 when the group or row is gone.
    case GroupRow: return GroupOf(i) ? GroupOf(i)->key : 0;
    default: return RowOf(i) ? RowOf(i)->key : 0;
    }
}

const keldra::SiteRow* CStatusGridModel::SiteInfo(const QModelIndex& i) const {
    const Row* row = RowOf(i);
    return row ? &row->info : nullptr;
}

std::string CStatusGridModel::Description(const QModelIndex& i) const {
    const Row* row = RowOf(i);
    return row ? row->description : std::string();
}

CKELDRA* CStatusGridModel::Site(const QModelIndex& i) const {
    const Row* row = RowOf(i);
    return row ? row->site.get() : nullptr;
}

QModelIndex CStatusGridModel::FindRow(uint32_t key) const {
    for (const auto& group : m_groups)
        for (int r = 0; r < int(group->rows.size()); ++r)
            if (group->rows[r]->key == key) return RowIndex(group.get(), r);
    return QModelIndex();
}

void CStatusGridModel::AlarmMarksChanged() {
    // Only the connection column's icon carries the alarm mark, so only its decoration is
    // announced, one range per group.
    const QModelIndex tab = TabIndexRow();
    const int groups = rowCount(tab);
    for (int g = 0; g < groups; ++g) {
        const QModelIndex group = index(g, 0, tab);
        const int children = rowCount(group);
        if (children > 0)
            emit dataChanged(index(0, grid::kColConnection, group), index(children - 1, grid::kColConnection, group),
                             {Qt::DecorationRole});
    }
}

std::vector<keldra::CommandRow> CStatusGridModel::CommandRows() const {
    std::vector<keldra::CommandRow> rows;
    for (const auto& group : m_groups)
        for (const auto& row : group->rows)
            rows.push_back({row->key, false, row->site ? row->site->GetLink() : nullptr, row->info.site,
                            row->info.tab, row->info.group});
    return rows;
}

int CStatusGridModel::SiteRowCount() const {
    int n = 0;
    for (const auto& group : m_groups)
        for (const auto& row : group->rows)
            n += !row->placeholder;
    // Placeholders are not counted.
    return n;
}

void CStatusGridModel::RefreshRow(CKELDRA& site) {
    auto found = m_rowsBySite.find(&site);
    CSockKELDRA* link = site.GetLink();
    // Sites not in the map, or without a link, are ignored.
    if (found == m_rowsBySite.end() || !link) return;
    Row& row = *found->second;
    // The old state is kept because the recorder's refresh below may change row.info.state.
    const int before = row.info.state;
    m_services.recorder.Refresh(*link, row.info);
    const bool connected = link->IsConnected();
    grid::StatusCells cells =
        grid::ComputeStatusCells(connected, link->GetCurrentRecord(), link->GetSystemType(),
                                 m_services.errorWatch.WatchedErrorBits(), m_services.texts,
                                 keldra::IsWeakLink(connected, link->GetHealth()));
    if (cells != row.cells || row.info.state != before) {
        // Each changed cell is announced alone: a view repaints a single cell's rectangle, but
        // the whole visible grid for a range of cells.
        std::vector<int> columns;
        if (row.info.state != before) columns.push_back(grid::kColState);
        if (cells.connectionImage != row.cells.connectionImage) columns.push_back(grid::kColConnection);
        // Status columns are compared cell by cell: if only the info cell changed, a single
        // dataChanged for that one cell is emitted.
        for (int column = grid::kColSystem; column <= grid::kColInfo; ++column)
            if (!(cells.At(column) == row.cells.At(column))) columns.push_back(column);
        row.cells = std::move(cells);
        // The row's group and position are found by pointer, since only the site is known here.
        for (const auto& group : m_groups) {
            for (int r = 0; r < int(group->rows.size()); ++r) {
                if (group->rows[r].get() != &row) continue;
                for (int column : columns) {
                    const QModelIndex cell = RowIndex(group.get(), r, column);
                    emit dataChanged(cell, cell);
                }
                break;
            }
        }
    }
    // Emitted on every refresh, changed or not.
    emit siteRefreshed(link);
}

void CStatusGridModel::SetLinkHealthShown(bool shown) {
    // No change does nothing; otherwise the sweep fills or empties the health column at once.
    if (shown == m_healthShown) return;
    m_healthShown = shown;
    SweepLinkHealth();
}

void CStatusGridModel::SweepLinkHealth() {
    // Today is read once per sweep, so every link is measured against the same day.
    const int today = keldra::LocalDayToday();
    for (const auto& group : m_groups) {
        int first = -1, last = -1;
        for (int r = 0; r < int(group->rows.size()); ++r) {
            Row& row = *group->rows[r];
            const CSockKELDRA* link = row.site ? row.site->GetLink() : nullptr;
            if (!link) continue;
            // The link counts as connected as the row shows it; a notice on its way says the rest.
            const bool connected = row.cells.connectionImage != grid::kImageNotConnected;
            const keldra::LinkHealthFigures figures = link->GetHealth(today);
            const int image = grid::ConnectionImage(connected, keldra::IsWeakLink(connected, figures));
            // With health hidden the cell is empty, so switching it off clears the column at the
            // next comparison.
            grid::HealthCell health = m_healthShown ? grid::ComputeHealthCell(connected, figures) : grid::HealthCell{};
            // Unchanged rows emit nothing.
            if (image == row.cells.connectionImage && health == row.health) continue;
            row.cells.connectionImage = image;
            row.health = std::move(health);
            if (first < 0) first = r;
            last = r;
        }
        // One range per group, from the first to the last changed row and the connection to the
        // health column; unchanged rows in between are included.
        if (first >= 0)
            emit dataChanged(RowIndex(group.get(), first, grid::kColConnection),
                             RowIndex(group.get(), last, grid::kColHealth));
    }
}

QModelIndex CStatusGridModel::index(int row, int column, const QModelIndex& parent) const {
    // Negative rows and out-of-range columns give an invalid index.
    if (row < 0 || column < 0 || column >= grid::kColumnCount) return QModelIndex();
    // The root has one child, the tab row, with a null internal pointer.
    if (!parent.isValid()) return row == 0 ? createIndex(0, column, nullptr) : QModelIndex();
    switch (Kind(parent)) {
    case TabRow:
        // The model's own pointer marks group rows.
        return row < int(m_groups.size()) ? createIndex(row, column, const_cast<CStatusGridModel*>(this))
                                          : QModelIndex();
    case GroupRow: {
        const Group* group = GroupOf(parent);
        return group && row < int(group->rows.size()) ? RowIndex(group, row, column) : QModelIndex();
    }
    // Site and placeholder rows have no children.
    default: return QModelIndex();
    }
}

QModelIndex CStatusGridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !child.internalPointer()) return QModelIndex();
    if (child.internalPointer() == this) return TabIndexRow();
    // A row's parent is its group, at the group's current position.
    return GroupIndex(GroupPosition(static_cast<const Group*>(child.internalPointer())));
}

int CStatusGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    // Only column 0 has children, as Qt's tree views expect.
    if (parent.column() != 0) return 0;
    switch (Kind(parent)) {
    case TabRow: return int(m_groups.size());
    case GroupRow: return GroupOf(parent) ? int(GroupOf(parent)->rows.size()) : 0;
    default: return 0;
    }
}

int CStatusGridModel::columnCount(const QModelIndex&) const {
    return grid::kColumnCount;
}

QVariant CStatusGridModel::data(const QModelIndex& i, int role) const {
    if (!i.isValid()) return QVariant();
    const RowKind kind = Kind(i);
    // Key and kind are answered for every index, before any role that depends on the level.
    if (role == KeyRole) return QVariant::fromValue(Key(i));
    if (role == KindRole) return int(kind);
    const int column = i.column();

    if (kind == TabRow || kind == GroupRow) {
        const std::string& title = kind == TabRow ? m_tabName : GroupOf(i)->name;
        // The view draws the name across the row; the cells keep the key and the grouping names.
        if (role == Qt::DisplayRole) {
            // The tab row fills the key and tab columns; a group row also fills the group column
            // with its name.
            if (column == grid::kColKey) return QVariant::fromValue(Key(i));
            if (column == grid::kColTab) return Q(m_tabName);
            if (column == grid::kColGroup && kind == GroupRow) return Q(title);
            return QVariant();
        }
        if (role == TitleRole) return Q(title);
        if (role == Qt::FontRole) {
            // Tab and group rows are drawn in bold.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    }

    const Row* row = RowOf(i);
    if (!row) return QVariant();
    if (role == Qt::DisplayRole) {
        switch (column) {
        case grid::kColKey: return QVariant::fromValue(row->key);
        case grid::kColTab: return Q(row->info.tab);
        case grid::kColGroup: return Q(row->info.group);
        // A placeholder shows no state.
        case grid::kColState: return row->placeholder ? QVariant() : QVariant(row->info.state);
        // The connection column shows only its icon.
        case grid::kColConnection: return QVariant();
        case grid::kColSite: return Q(row->info.site);
        case grid::kColAddress: return Q(row->info.address);
        case grid::kColLink: return Q(row->link);
        case grid::kColDesc: return Q(row->description);
        case grid::kColHealth: return Q(row->health.text);
        // The remaining columns come from the computed status cells.
        default: return Q(row->cells.At(column).text);
        }
    }
    if (role == Qt::ToolTipRole && !row->placeholder) {
        const CSockKELDRA* link = row->site ? row->site->GetLink() : nullptr;
        if (!link) return QVariant();
        // The tooltip takes the connection as the row shows it.
        const bool connected = row->cells.connectionImage != grid::kImageNotConnected;
        return Q(grid::LinkHealthTooltip(connected, link->GetHealth(), m_services.texts.linkHealth));
    }
    if (role == Qt::DecorationRole && !row->placeholder) {
        if (column == grid::kColConnection) {
            const QIcon& icon = StatusIcon(row->cells.connectionImage);
            // Without an alert center the plain icon is shown; otherwise the room's alarm mark is
            // added to it.
            if (!m_services.alerts) return icon;
            const alerts::RoomName room{row->info.tab, row->info.group, row->info.site};
            return MarkedIcon(icon, static_cast<int>(m_services.alerts->Mark(room)));
        }
        if (column == grid::kColHealth) {
            const QIcon& icon = LinkQualityIcon(row->health.quality);
            // A null icon gives no decoration.
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        if (column >= grid::kColSystem && column <= grid::kColInfo) {
            const QIcon& icon = StatusIcon(row->cells.At(column).image);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
    }
    return QVariant();
}

QVariant CStatusGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= grid::kColumnCount)
        return QVariant();
    // Column titles come from the grid texts, indexed by column.
    return Q(m_services.texts.titles[section]);
}

Qt::ItemFlags CStatusGridModel::flags(const QModelIndex& i) const {
    // Every valid index is enabled and selectable; none is editable.
    return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace talvo::ui
