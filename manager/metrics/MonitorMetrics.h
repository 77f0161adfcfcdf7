#pragma once
// What the headless monitor tells a Prometheus server: per site (labelled tab, group, site and
// address) whether it is up, its power, screen and lift, the error bits the operator watches
// and its link health with its reconnects; counters of events by kind, commands sent and
// auto-shutdown writes; and figures of the monitor itself. A sample of everything is taken at once on the monitor's own thread;
// writing the text from it can then happen on any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manager/link/LinkHealth.h"
#include "manager/link/StatusEvents.h"

namespace talvo::metrics {

struct SiteSample {
    // The site's label set (tab, group, site, address), made once per site with SiteLabels.
    std::shared_ptr<const std::string> labels;
    bool up = false;
    bool hasRecord = false; // a status record arrived since the link came up
    uint8_t power = 0;      // PWR bits
    uint8_t motors = 0;     // M_S: low nibble screen, high nibble lift
    uint8_t errors = 0;     // ERR bits the operator watches
    keldra::LinkHealthFigures health;
};

struct EventCount {
    keldra::SiteEvent event;
    uint64_t count = 0;
};

struct MonitorSample {
    std::vector<SiteSample> sites;
    std::vector<EventCount> events; // every kind, counted or not
    uint8_t watchedErrors = 0;      // ERR bits the operator watches: only these are reported
    uint64_t engineRounds = 0;
    uint64_t workbookRows = 0;
    uint64_t autoShutdownWrites = 0;
    bool autoShutdownWindowPassed = false;
    std::string version;
};

std::shared_ptr<const std::string> SiteLabels(const std::string& tab, const std::string& group,
                                              const std::string& site, const std::string& address);
// "IDS_LOG_PROJ_ERROR" -> "proj_error"; "IDS_LOG_SORT_ERRORINFO" category -> "error".
std::string EventKindLabel(const char* textKey);
std::string EventCategoryLabel(keldra::EventCategory category);

// Appends the whole exposition of the sample, then the process's own figures.
void WriteMonitorMetrics(const MonitorSample& sample, std::string& out);

} // namespace talvo::metrics
