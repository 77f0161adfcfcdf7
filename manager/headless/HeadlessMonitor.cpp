/*
 * Owns one link per added site, and each link's row number is its site's index in m_sites. The
 * links call back through RefreshRow, which compares a link's previous and current records, picks
 * the text of a status change or a link change, and passes it to Print. Print adds the local time,
 * the site name and the address before sending the line to the sink.
 */
#include "manager/headless/HeadlessMonitor.h"

#include <ctime>

#include "manager/headless/SiteChangeText.h"
#include "manager/link/LinkMarkers.h"

namespace talvo::headless {

using namespace keldra;

CHeadlessMonitor::CHeadlessMonitor(IDispatcher& dispatcher, const IErrorWatchSettings& errorWatch, LineSink sink)
    : m_dispatcher(dispatcher), m_errorWatch(errorWatch), m_sink(std::move(sink)) {}

CHeadlessMonitor::~CHeadlessMonitor() {
    for (auto& site : m_sites) site.link.reset();
}

void CHeadlessMonitor::AddSite(const std::string& name, const std::string& address) {
    Site site;
    site.name = name;
    // The row number is the current size, so row n always maps to m_sites[n]; the site is stored
    // before Create and Connect so that a callback from them can find it.
    site.link = std::make_unique<CKELDRA>(m_dispatcher, *this, static_cast<int>(m_sites.size()), address, m_errorWatch);
    CKELDRA& link = *site.link;
    m_sites.push_back(std::move(site));
    link.Create();
    link.Connect();
}

void CHeadlessMonitor::RefreshRow(CKELDRA& row) {
    // Rows outside the vector are ignored.
    if (row.GetRow() < 0 || static_cast<size_t>(row.GetRow()) >= m_sites.size()) return;
    Site& site = m_sites[row.GetRow()];
    CSockKELDRA* link = row.GetLink();
    StatusRecord previous = link->GetPreviousRecord();
    StatusRecord current = link->GetCurrentRecord();
    bool connected = link->IsConnected();
    LinkChange change = ClassifyLinkMarkers(previous[0], current[0]);
    std::string what;
    if (change == LinkChange::StatusRecord) {
        what = DescribeStatusChange(previous, current);
        // When the status text shows no change but the link has just gone from connected to not
        // connected, the drop is reported as a refusal.
        if (what.empty() && site.wasConnected && !connected) what = "refused by the controller";
    } else if (change != LinkChange::NoRecord) {
        // The markers are reset after being read, so a later refresh does not report the same link
        // change again.
        link->SetLinkMarkers(kMarkerNone, kMarkerNone);
        what = DescribeLinkChange(change);
        if (change == LinkChange::LinkUp) what += " (slot " + std::to_string(link->GetSlotNumber()) + ")";
    }
    site.wasConnected = connected;
    if (!what.empty()) Print(site, what);
}

void CHeadlessMonitor::Print(const Site& site, const std::string& what) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    // "HH:MM:SS" is 8 characters plus the terminator, which fits the 16-byte buffer.
    std::strftime(stamp, sizeof(stamp), "%H:%M:%S", &local);
    const std::string& address = site.link->GetAddress();
    m_sink(std::string(stamp) + "  " + site.name + " (" + (address.empty() ? "no address" : address) + ")  " + what);
}

}  // namespace talvo::headless
