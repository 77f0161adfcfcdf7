/*
 * Turns a link's previous and current status records into events and a site state for one grid
 * row. The link overload gathers the link's records, connection flag, recent events and address
 * reason, then runs the record overload. It clears the link's markers afterwards when detection
 * asks for that. Record counts every event, but logs it, prepends it to the recent events and
 * raises the window only when its category is recorded. Program events skip the site path and go
 * to the log alone.
 */
#include "manager/link/EventRecorder.h"

#include <cstdio>

#include "common/LanguageText.h"
#include "common/SafeFormat.h"
#include "manager/link/KeldraAddress.h"
#include "manager/link/LinkMarkers.h"
#include "manager/link/SockKELDRA.h"
#include "manager/model/ModelRecords.h"

namespace talvo::keldra {
namespace {

// "24/03/05 09:07:02": how the recent events show their time.
std::string RecentTime(const LocalTime& t) {
    // The widest result, six two-digit fields plus separators, fits well inside 32 bytes.
    char text[32];
    std::snprintf(text, sizeof(text), "%.2d/%.2d/%.2d %.2d:%.2d:%.2d", t.year % 100, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

} // namespace

CEventRecorder::CEventRecorder(const IEventSettings& settings, const IErrorWatchSettings& errorWatch,
                               const ILocalClock& clock, TextLookup texts)
    : m_settings(settings), m_errorWatch(errorWatch), m_clock(clock), m_texts(std::move(texts)) {}

// An injected lookup, as tests give, takes precedence over the language files.
std::string CEventRecorder::Text(const std::string& key) const {
    return m_texts ? m_texts(key) : LoadText(key);
}

bool CEventRecorder::Refresh(CSockKELDRA& link, SiteRow& row) {
    bool clearMarkers = false;
    bool changed = Refresh(link.GetPreviousRecord(), link.GetCurrentRecord(), link.IsConnected(), link.RecentEvents(),
                           row, &clearMarkers, AddressReason(link.GetAddressProblem(), row.address));
    // The link's markers are cleared only after its records were copied and checked for this
    // refresh.
    if (clearMarkers) link.SetLinkMarkers(kMarkerNone, kMarkerNone);
    return changed;
}

std::string CEventRecorder::AddressReason(AddressProblem problem, const std::string& address) const {
    switch (problem) {
    // A name that does not resolve shows only its host part; a bad port shows the whole address as
    // typed.
    case AddressProblem::HostNotFound: return SafeFormat(Text("IDS_PANEERROR_HOSTNOTFOUND"), SplitAddress(address).host);
    case AddressProblem::BadPort: return SafeFormat(Text("IDS_PANEERROR_BADPORT"), address);
    default: return std::string();
    }
}

bool CEventRecorder::Refresh(StatusRecord previous, StatusRecord current, bool connected,
                             std::vector<std::string>& recentEvents, SiteRow& row, bool* clearMarkers,
                             const std::string& reason) {
    const uint8_t watched = m_errorWatch.WatchedErrorBits();
    DetectedEvents detected = DetectEvents(previous, current, watched);
    // The markers are wiped from the copies before ComputeSiteState reads current, so they never
    // count toward the state.
    if (detected.clearMarkers) {
        previous[0] = kMarkerNone;
        current[0] = kMarkerNone;
    }
    if (clearMarkers) *clearMarkers = detected.clearMarkers;
    for (const SiteEvent& event : detected.events)
        Record(event, recentEvents, row);

    int state = ComputeSiteState(connected, current, watched);
    // A reason is kept only for a site that is not connected; any other state clears a reason
    // shown before.
    const std::string shownReason = state == 0 ? reason : std::string();
    // When neither state nor reason moved, the error pane is not touched and the caller gets
    // false.
    if (state == row.state && shownReason == row.reason) return false;
    row.state = state;
    row.reason = shownReason;
    if (m_errorPane)
        m_errorPane->UpdateSite(row.tabIndex, MODEL_TYPE_KELDRA, row.groupIndex, row.siteIndex, state, shownReason);
    return true;
}

void CEventRecorder::Record(const SiteEvent& event, std::vector<std::string>& recentEvents, const SiteRow& row) {
    // The counter sees every event, before the category filter.
    if (m_counter) m_counter->CountSiteEvent(event);
    std::string text = Text(event.textKey);
    std::string category = Text(event.categoryKey);
    if (!m_settings.IsRecorded(event.category)) return;
    const LocalTime at = m_clock.Now(); // one time for the log row and the recent events
    if (m_log) m_log->Write(at, row.tab, row.group, row.site, row.address, category, text);
    // A full list (20 pairs) drops its oldest pair first.
    if (recentEvents.size() >= CSockKELDRA::kMaxRecentEvents)
        recentEvents.erase(recentEvents.end() - 2, recentEvents.end());
    // The time goes in ahead of its text, so the list always runs time, text, time, text from the
    // newest pair.
    recentEvents.insert(recentEvents.begin(), {RecentTime(at), text});
    // Only a recorded event can raise the window.
    if (m_popup && m_settings.PopsUp()) m_popup->BringUp();
}

void CEventRecorder::RecordProgramEvent(const std::string& textKey) {
    // Nothing is written without a log writer, even when APP_INFO is on.
    if (!m_settings.IsRecorded(EventCategory::App) || !m_log) return;
    m_log->Write(m_clock.Now(), "", "", "", "", Text(CategoryKey(EventCategory::App)), Text(textKey));
}

void CEventRecorder::RecordProgramEvent(const std::string& textKey, const std::string& argument) {
    if (!m_settings.IsRecorded(EventCategory::App) || !m_log) return;
    // The language text is the format, and the argument fills it, as in a project name for project
    // open.
    m_log->Write(m_clock.Now(), "", "", "", "", Text(CategoryKey(EventCategory::App)),
                 SafeFormat(Text(textKey), argument));
}

} // namespace talvo::keldra
