/*
 * Builds one row per model site, with an optional group filter. Each row owns a CKELDRA link that
 * is given the row's index and reports back through RefreshRow. The rows pass each link's state to
 * the event recorder, and pass their keys and links to the shutdown command.
 */
#include "manager/app/SiteLinkTable.h"

#include "manager/link/SiteCommands.h"
#include "manager/model/SiteKey.h"

namespace talvo {

CSiteLinkTable::CSiteLinkTable(IDispatcher& dispatcher, keldra::CEventRecorder& recorder,
                               const keldra::IErrorWatchSettings& errorWatch)
    : m_dispatcher(dispatcher), m_recorder(recorder), m_errorWatch(errorWatch) {}

void CSiteLinkTable::Build(const CSiteModel& model, const GroupFilter& filter) {
    // The old links are dropped first and the generation is bumped, so the new row indexes start
    // again at 0.
    Clear();
    for (const MODELINFO& m : model.Models()) {
        for (const GROUPINFO& g : m.groups) {
            if (filter && !filter(m.name, g.name)) continue;
            for (const SITEINFO& s : g.sites) {
                Row row;
                row.info.tab = m.name;
                row.info.group = g.name;
                row.info.site = s.name;
                row.info.address = s.addr;
                row.info.tabIndex = m.id;
                row.info.groupIndex = g.id;
                row.info.siteIndex = s.id;
                row.key = MakeSiteKey(m.id, g.id, s.id, m.type);
                // The index given to the link is the position the row is about to take: the third
                // site built gets 2.
                row.link = std::make_unique<CKELDRA>(m_dispatcher, *this, static_cast<int>(m_rows.size()), s.addr,
                                                     m_errorWatch);
                m_rows.push_back(std::move(row));
                // Creating and connecting only after the row is stored lets a RefreshRow coming
                // from the link find its row by that index.
                m_rows.back().link->Create();
                m_rows.back().link->Connect();
            }
        }
    }
}

void CSiteLinkTable::ForEachRow(
    const std::function<void(const keldra::SiteRow& row, const CSockKELDRA* link)>& fn) const {
    for (const Row& row : m_rows)
        fn(row.info, row.link ? row.link->GetLink() : nullptr);
}

void CSiteLinkTable::RefreshRow(CKELDRA& site) {
    // A link whose index is negative, is outside the current rows, or has no socket yet is ignored
    // rather than read out of range.
    if (site.GetRow() < 0 || static_cast<std::size_t>(site.GetRow()) >= m_rows.size() || !site.GetLink()) return;
    m_recorder.Refresh(*site.GetLink(), m_rows[site.GetRow()].info);
}

int CSiteLinkTable::ShutDownAll() {
    std::vector<keldra::CommandRow> rows;
    for (const Row& row : m_rows)
        rows.push_back({row.key, false, row.link ? row.link->GetLink() : nullptr, row.info.site});
    return keldra::ShutDownAll(rows);
}

} // namespace talvo
