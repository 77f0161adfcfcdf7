#pragma once
// The rows of one tab's status grid: the tab row, a row per group, and under each group a row
// per site followed by the group's placeholder row. Each site row owns its site's link: adding
// the row connects the link, removing the row closes it first (the controller hears the
// disconnect before the row disappears). A change reported by a link is interpreted (events,
// site state, error pane) and rewrites only that row's cells. Once a second the links' health
// is looked at: the connection picture marks a weak link, and the link-health column (while it
// is shown) follows the round trip; only rows whose cells changed are redrawn.
#include <QAbstractItemModel>
#include <QTimer>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Dispatcher.h"
#include "manager/grid/GridCells.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/KELDRA.h"
#include "manager/link/SiteCommands.h"
#include "manager/model/SiteModel.h"

namespace talvo::ui {

// What every grid of the program shares.
struct GridServices {
    IDispatcher& dispatcher;
    keldra::CEventRecorder& recorder;
    const keldra::IErrorWatchSettings& errorWatch;
    const grid::GridTexts& texts;
};

class CStatusGridModel : public QAbstractItemModel, public IKeldraRowView {
    Q_OBJECT
public:
    enum RowKind { TabRow, GroupRow, SiteRow, PlaceholderRow };
    // The site key of a row (0 to 3: tab, group, site and placeholder rows alike).
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int KindRole = Qt::UserRole + 2;
    // The name a tab or group row shows.
    static constexpr int TitleRole = Qt::UserRole + 3;

    CStatusGridModel(GridServices services, int tabIndex, const std::string& tabName, QObject* parent = nullptr);
    // Closes every link (each sends its disconnect when connected) before the rows go.
    ~CStatusGridModel() override;

    // Every group of the tab: a row per site, then the group's placeholder row. The rows' links
    // start in small batches from the event loop, so the grid is on screen before they all run.
    void LoadRows(const CSiteModel& model);
    // Site rows whose link has not started yet.
    int PendingLinks() const;
    // Adds an empty group (its placeholder row only) at its place in name order.
    void AddGroup(const GROUPINFO& group, uint32_t groupKey);
    // Adds a site row under its group and connects its link.
    void AddSite(const std::string& groupName, uint32_t key, const SITEINFO& site);
    // After the site's dialog: name, link field and description; a changed address also moves
    // the link to it and shows the site as not connected until it reports.
    void UpdateSite(uint32_t key, const SITEINFO& site);
    // Removes the rows the key covers (a site, a group with its placeholder, or every group),
    // closing their links before the rows disappear.
    void RemoveRows(uint32_t key);
    void RenameTab(const std::string& name);
    void RenameGroup(uint32_t groupKey, const std::string& name);
    // Every row takes the key its names have in the model now, and rows move to their new place.
    void Rekey(const CSiteModel& model);

    int TabIndex() const { return m_tabIndex; }
    // The language texts the cells show.
    const grid::GridTexts& Texts() const { return m_services.texts; }
    const std::string& TabName() const { return m_tabName; }
    RowKind Kind(const QModelIndex& index) const;
    uint32_t Key(const QModelIndex& index) const;
    // The tab, group, site and address of a site or placeholder row.
    const keldra::SiteRow* SiteInfo(const QModelIndex& index) const;
    std::string Description(const QModelIndex& index) const;
    CKELDRA* Site(const QModelIndex& index) const;
    // The row with this key (column 0), or an invalid index.
    QModelIndex FindRow(uint32_t key) const;
    // The tab row.
    QModelIndex TabIndexRow() const { return index(0, 0); }
    // Every site and placeholder row in row order, as the commands see them.
    std::vector<keldra::CommandRow> CommandRows() const;
    int SiteRowCount() const;

    // IKeldraRowView: events, site state and error pane, then this row's cells.
    void RefreshRow(CKELDRA& site) override;
    // The link-health column is shown (its cells are kept up to date) or hidden.
    void SetLinkHealthShown(bool shown);
    // Looks at every link's health now (the timer does it every second).
    void SweepLinkHealth();
    static constexpr int kHealthSweepMs = 1000;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A site row was refreshed (the log pane reloads when it shows that link).
    void siteRefreshed(CSockKELDRA* link);

private:
    struct Row {
        keldra::SiteRow info;
        uint32_t key = 0;
        bool placeholder = false;
        std::string link, description;
        grid::StatusCells cells;
        grid::HealthCell health;
        std::unique_ptr<CKELDRA> site;
    };
    struct Group {
        std::string name;
        uint32_t key = 0;
        std::vector<std::unique_ptr<Row>> rows;
    };

    std::unique_ptr<Row> MakeRow(const std::string& groupName, uint32_t key, const SITEINFO* site);
    void Connect(Row& row);
    // Starts the next batch of links of loaded rows; stops the timer when none is left.
    void ConnectLoadedRows();
    void Disconnect(Row& row);
    Group* FindGroup(uint32_t groupKey);
    int GroupPosition(const Group* group) const;
    QModelIndex GroupIndex(int position) const;
    QModelIndex RowIndex(const Group* group, int position, int column = 0) const;
    // Puts groups and rows in key order, moving the persistent indexes with them.
    void Reorder();
    const Group* GroupOf(const QModelIndex& index) const;
    const Row* RowOf(const QModelIndex& index) const;

    GridServices m_services;
    int m_tabIndex;
    std::string m_tabName;
    std::vector<std::unique_ptr<Group>> m_groups;
    std::unordered_map<const CKELDRA*, Row*> m_rowsBySite;
    QTimer* m_connectTimer = nullptr;
    QTimer* m_healthTimer = nullptr;
    bool m_healthShown = false;
};

} // namespace talvo::ui
