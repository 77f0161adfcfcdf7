#pragma once
// Links to a list of sites and reports every link change and status change of a site as one
// line: the time, the site and what changed. Lives on the dispatcher's thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KELDRA.h"

namespace talvo::headless {

class CHeadlessMonitor : public IKeldraRowView {
public:
    using LineSink = std::function<void(const std::string&)>;

    CHeadlessMonitor(IDispatcher& dispatcher, const keldra::IErrorWatchSettings& errorWatch, LineSink sink);
    // Closes and releases every link.
    ~CHeadlessMonitor() override;

    // Creates the site's link and connects it.
    void AddSite(const std::string& name, const std::string& address);
    size_t GetSiteCount() const { return m_sites.size(); }
    CKELDRA& GetSite(size_t index) { return *m_sites[index].link; }

    void RefreshRow(CKELDRA& site) override;

private:
    struct Site {
        std::string name;
        std::unique_ptr<CKELDRA> link;
        bool wasConnected = false;
    };
    void Print(const Site& site, const std::string& what);

    IDispatcher& m_dispatcher;
    const keldra::IErrorWatchSettings& m_errorWatch;
    LineSink m_sink;
    std::vector<Site> m_sites;
};

}  // namespace talvo::headless
