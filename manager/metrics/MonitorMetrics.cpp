/*
 * Turns a MonitorSample into Prometheus exposition text, appending to the caller's string through
 * one CExpositionWriter. WriteMonitorMetrics runs three passes in a fixed order: the per-site
 * families, then the monitor-wide counters and gauges, then the process's own figures read from
 * /proc. Every per-site family goes through SiteFamily, which writes the family's HELP and TYPE
 * once and then calls a lambda for each site with that site's prebuilt label string. This keeps
 * each family's samples together under its header. A lambda writes nothing for a site whose status
 * record, round trip, requests or reply are not known, so such series are absent rather than 0.
 */
#include "manager/metrics/MonitorMetrics.h"

#include <cctype>
#include <cstring>

#include "manager/link/KeldraProtocol.h"
#include "manager/metrics/Exposition.h"
#include "manager/metrics/ProcessStats.h"

namespace talvo::metrics {
namespace {

using keldra::EventCategory;

// One per-site family: the name, its help and how a site's value is read.
template <typename Fn>
void SiteFamily(CExpositionWriter& w, const MonitorSample& s, const char* name, const char* help, MetricType type,
                Fn&& each) {
    // The header is written even when there are no sites, or when every lambda returns early, so a
    // family can appear with no samples.
    w.Family(name, help, type);
    // site.labels is dereferenced without a check, so every SiteSample must carry a label string
    // made with SiteLabels before it gets here.
    for (const SiteSample& site : s.sites)
        each(site, *site.labels);
}

// Gives 1 for kMotorUp and 2 for kMotorDown; any other nibble, including a stopped motor or an
// unknown code, gives 0.
double MotorState(uint8_t nibble) {
    return nibble == keldra::kMotorUp ? 1 : nibble == keldra::kMotorDown ? 2 : 0;
}

void WriteSites(CExpositionWriter& w, const MonitorSample& s) {
    using G = MetricType;
    // site.up converts to 1 or 0, and it is written for every site, connected or not.
    SiteFamily(w, s, "talvo_site_up", "1 when the site's link is connected, 0 when not.", G::Gauge,
               [&](const SiteSample& site, const std::string& l) { w.Sample("talvo_site_up", l, site.up); });

    SiteFamily(w, s, "talvo_site_power_on",
               "1 when the part's power is on (system, pc, projector); only while a status record is known.", G::Gauge,
               [&](const SiteSample& site, const std::string& l) {
                   // Without a record the power bits are just the default zeros, so no sample is
                   // written instead of a misleading 0.
                   if (!site.hasRecord) return;
                   // The three parts are separate series of one family, told apart by a part label
                   // appended after the site's labels.
                   w.Sample("talvo_site_power_on", l, (site.power & keldra::kPwrSystem) != 0, "part", "system");
                   w.Sample("talvo_site_power_on", l, (site.power & keldra::kPwrPc) != 0, "part", "pc");
                   w.Sample("talvo_site_power_on", l, (site.power & keldra::kPwrProjector) != 0, "part", "projector");
               });

    SiteFamily(w, s, "talvo_site_motor_state",
               "The screen's and the lift's motor: 0 stopped, 1 going up, 2 going down; only while a status record "
               "is known.",
               G::Gauge, [&](const SiteSample& site, const std::string& l) {
                   if (!site.hasRecord) return;
                   // The low nibble is the screen and the high nibble is the lift: in the tests
                   // 0x21 yields screen 1 and lift 2.
                   w.Sample("talvo_site_motor_state", l, MotorState(site.motors & 0x0F), "motor", "screen");
                   w.Sample("talvo_site_motor_state", l, MotorState(site.motors >> 4), "motor", "lift");
               });

    // Only the kinds the operator watches: an unwatched bit is always cleared, and a 0 for it
    // would read as "no error".
    const std::pair<uint8_t, const char*> kinds[] = {{keldra::kErrProjector, "projector"},
                                                      {keldra::kErrAmplifier, "amplifier"},
                                                      {keldra::kErrKeypad, "keypad"},
                                                      {keldra::kErrMemory, "memory"}};
    // The order of kinds fixes the order of the samples within each site.
    SiteFamily(w, s, "talvo_site_error",
               "1 when the controller reports the error (projector, amplifier, keypad, memory); only for the kinds "
               "the operator watches and while a status record is known.",
               G::Gauge, [&](const SiteSample& site, const std::string& l) {
                   if (!site.hasRecord) return;
                   // A kind whose bit is not in watchedErrors gets no series at all, so the tests
                   // expect no memory sample when memory is unwatched.
                   for (const auto& [bit, kind] : kinds)
                       if (s.watchedErrors & bit) w.Sample("talvo_site_error", l, (site.errors & bit) != 0, "kind", kind);
               });

    SiteFamily(w, s, "talvo_site_link_rtt_seconds", "Round trip of the last reply the link waited for.", G::Gauge,
               [&](const SiteSample& site, const std::string& l) {
                   // hasRoundTrip is false until a reply has been timed, and then the series is
                   // left out rather than reading 0 seconds.
                   if (site.health.hasRoundTrip)
                       w.Sample("talvo_site_link_rtt_seconds", l, site.health.lastRoundTripSeconds);
               });
    SiteFamily(w, s, "talvo_site_link_rtt_smoothed_seconds",
               "Smoothed mean round trip of the replies the link waited for.", G::Gauge,
               [&](const SiteSample& site, const std::string& l) {
                   if (site.health.hasRoundTrip)
                       w.Sample("talvo_site_link_rtt_smoothed_seconds", l, site.health.smoothedRoundTripSeconds);
               });
    SiteFamily(w, s, "talvo_site_link_loss_ratio",
               "Share of the last (up to 100) requests that went without a reply.", G::Gauge,
               [&](const SiteSample& site, const std::string& l) {
                   // Guarded on requests > 0, so no share is taken of zero requests; in the tests,
                   // 2 unanswered out of 40 requests is expected as 0.05.
                   if (site.health.requests > 0) w.Sample("talvo_site_link_loss_ratio", l, site.health.LossShare());
               });
    SiteFamily(w, s, "talvo_site_last_reply_age_seconds",
               "Seconds since the controller last sent anything; absent when it never did.", G::Gauge,
               [&](const SiteSample& site, const std::string& l) {
                   // A controller that never sent anything has no age, so no sample is written.
                   if (site.health.hasReply)
                       w.Sample("talvo_site_last_reply_age_seconds", l, site.health.secondsSinceReply);
               });
    SiteFamily(w, s, "talvo_site_reconnects_total",
               "Times the link came up again after its first connection, since the project was opened.", G::Counter,
               [&](const SiteSample& site, const std::string& l) {
                   // Written for every site, down ones included, since 0 reconnects is a real
                   // count.
                   w.Sample("talvo_site_reconnects_total", l, static_cast<double>(site.health.reconnects));
               });
}

// Monitor-wide families, with no site labels; only talvo_events_total and talvo_build_info carry
// labels.
void WriteMonitor(CExpositionWriter& w, const MonitorSample& s) {
    w.Family("talvo_events_total", "Site events by kind, whether or not the event log records their category.",
             MetricType::Counter);
    // Every entry in s.events gets a sample, count 0 included.
    for (const EventCount& e : s.events) {
        // The category becomes the label set and the kind is appended as the extra label, so each
        // event kind is its own series.
        const std::string labels = LabelSet({{"category", EventCategoryLabel(e.event.category)}});
        w.Sample("talvo_events_total", labels, static_cast<double>(e.count), "kind", EventKindLabel(e.event.textKey));
    }
    // Sums every site's commandsSent into one unlabelled counter; the sum is kept in uint64_t and
    // only converted to double when written.
    uint64_t commands = 0;
    for (const SiteSample& site : s.sites)
        commands += site.health.commandsSent;
    w.Family("talvo_commands_sent_total",
             "Control commands (memory writes) sent to the controllers since the project was opened.",
             MetricType::Counter);
    w.Sample("talvo_commands_sent_total", "", static_cast<double>(commands));
    w.Family("talvo_autoshutdown_writes_total", "System-power-off writes the weekly auto-shutdown queued.",
             MetricType::Counter);
    w.Sample("talvo_autoshutdown_writes_total", "", static_cast<double>(s.autoShutdownWrites));
    w.Family("talvo_autoshutdown_window_passed",
             "1 from the end of today's auto-shutdown window until midnight, on the days it runs.", MetricType::Gauge);
    w.Sample("talvo_autoshutdown_window_passed", "", s.autoShutdownWindowPassed);
    w.Family("talvo_sites", "Sites this monitor watches.", MetricType::Gauge);
    w.Sample("talvo_sites", "", static_cast<double>(s.sites.size()));
    w.Family("talvo_engine_rounds_total", "Rounds of the link engine (one thread serves every link).",
             MetricType::Counter);
    w.Sample("talvo_engine_rounds_total", "", static_cast<double>(s.engineRounds));
    w.Family("talvo_workbook_rows_total", "Rows written to the daily event workbook.", MetricType::Counter);
    w.Sample("talvo_workbook_rows_total", "", static_cast<double>(s.workbookRows));
    w.Family("talvo_build_info", "The monitor's version.", MetricType::Gauge);
    // The value is always 1; the version travels in the label.
    w.Sample("talvo_build_info", LabelSet({{"version", s.version}}), 1);
}

} // namespace

// The label order is fixed as tab, group, site, address, and the string is shared, so copies of a
// SiteSample point at the same text.
std::shared_ptr<const std::string> SiteLabels(const std::string& tab, const std::string& group,
                                              const std::string& site, const std::string& address) {
    return std::make_shared<const std::string>(
        LabelSet({{"tab", tab}, {"group", group}, {"site", site}, {"address", address}}));
}

std::string EventKindLabel(const char* textKey) {
    // A null key is treated as empty, which yields an empty kind label.
    std::string key = textKey ? textKey : "";
    constexpr std::string_view prefix = "IDS_LOG_";
    // The prefix is removed only when the key starts with it; a shorter key simply fails the
    // compare.
    if (key.compare(0, prefix.size(), prefix) == 0) key.erase(0, prefix.size());
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string EventCategoryLabel(EventCategory category) {
    switch (category) {
    case EventCategory::App: return "app";
    case EventCategory::Connection: return "connection";
    case EventCategory::Error: return "error";
    case EventCategory::SystemPower: return "system_power";
    case EventCategory::PcPower: return "pc_power";
    case EventCategory::ProjectorPower: return "projector_power";
    case EventCategory::Motor: return "motor";
    }
    // Reached only for a value outside the listed enumerators.
    return "other";
}

void WriteMonitorMetrics(const MonitorSample& sample, std::string& out) {
    CExpositionWriter writer(out);
    WriteSites(writer, sample);
    WriteMonitor(writer, sample);
    // Appended last, and left out entirely when /proc cannot be read.
    WriteProcessMetrics(writer);
}

} // namespace talvo::metrics
