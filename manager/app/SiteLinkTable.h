#pragma once
// The site rows of a project without a grid: one row per site of the model with its link,
// the row's refresh through the event recorder, and "every site off" for the auto-shutdown.
// The headless monitor shows the project through it. Dispatcher's thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/KELDRA.h"
#include "manager/model/SiteModel.h"

namespace talvo {

class CSiteLinkTable : public IKeldraRowView {
public:
    CSiteLinkTable(IDispatcher& dispatcher, keldra::CEventRecorder& recorder,
                   const keldra::IErrorWatchSettings& errorWatch);

    // Closes every link and forgets the rows.
    void Clear() {
        m_rows.clear();
        ++m_generation;
    }
    // Whether the sites of a tab's group get a row (all do without one).
    using GroupFilter = std::function<bool(const std::string& tab, const std::string& group)>;

    // One row per site of the model, in model order; each link is created and connected.
    void Build(const CSiteModel& model, const GroupFilter& filter = nullptr);
    // System power off to every row with a link; the number of sites it went to.
    int ShutDownAll();
    std::size_t Size() const { return m_rows.size(); }
    // Every row with its link (null for a site without one), in row order.
    void ForEachRow(const std::function<void(const keldra::SiteRow& row, const CSockKELDRA* link)>& fn) const;
    // Changes whenever the rows are built or cleared.
    uint64_t Generation() const { return m_generation; }

    void RefreshRow(CKELDRA& site) override;

private:
    struct Row {
        keldra::SiteRow info;
        uint32_t key = 0;
        std::unique_ptr<CKELDRA> link;
    };

    IDispatcher& m_dispatcher;
    keldra::CEventRecorder& m_recorder;
    const keldra::IErrorWatchSettings& m_errorWatch;
    std::vector<Row> m_rows;
    uint64_t m_generation = 0;
};

} // namespace talvo
