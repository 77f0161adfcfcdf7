#pragma once
// Records what happens at the sites and in the program. A site row's refresh turns its link's
// change into events (StatusEvents.h); each event whose category is switched on becomes a row
// of the event log, a pair at the front of the site's recent events and, when the operator
// asked for it, brings the main window up. The refresh then tells the error pane when the
// site's state changed. Program events (start, exit, project open and close) go to the log only.
// User-interface thread only.
#include <functional>
#include <string>
#include <vector>

#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventSettings.h"
#include "manager/link/KeldraAddress.h"
#include "manager/link/StatusEvents.h"
#include "manager/log/EventLogWriter.h"
#include "manager/log/LocalClock.h"
#include "manager/model/ProjectServices.h"

class CSockKELDRA;

namespace talvo::keldra {

// Restores or shows the main window (the main frame implements it).
class IMainWindowPopup {
public:
    virtual ~IMainWindowPopup() = default;
    virtual void BringUp() = 0;
};

// The error pane's view of the sites (the pane implements it).
class IErrorPane {
public:
    virtual ~IErrorPane() = default;
    // state: -1 connected without reported error, 0 not connected, 1 error. reason: why the
    // site cannot be reached when its address is at fault ("" otherwise).
    virtual void UpdateSite(int tab, int kind, int group, int site, int state, const std::string& reason) = 0;
};

// Hears of every event a site produced, whether or not its category is recorded (the
// headless monitor counts them for its metrics).
class ISiteEventCounter {
public:
    virtual ~ISiteEventCounter() = default;
    virtual void CountSiteEvent(const SiteEvent& event) = 0;
};

// What a grid row holds for its site.
struct SiteRow {
    std::string tab, group, site, address; // as shown in the row
    int tabIndex = 0, groupIndex = 0, siteIndex = 0;
    int state = kSiteStateNew;
    std::string reason; // why the address cannot be reached, as the error pane shows it
};

class CEventRecorder : public IAppEventLog {
public:
    using TextLookup = std::function<std::string(const std::string& key)>;

    // texts: the language lookup (LoadText by default).
    CEventRecorder(const IEventSettings& settings, const IErrorWatchSettings& errorWatch,
                   const ILocalClock& clock = CSystemClock::Instance(), TextLookup texts = nullptr);

    void SetEventLog(IEventLogWriter* log) { m_log = log; }
    void SetPopup(IMainWindowPopup* popup) { m_popup = popup; }
    void SetErrorPane(IErrorPane* pane) { m_errorPane = pane; }
    void SetEventCounter(ISiteEventCounter* counter) { m_counter = counter; }

    // The refresh of a site row: events, then the site state. True when the state changed (the
    // grid then reloads the log pane if the row is selected).
    bool Refresh(CSockKELDRA& link, SiteRow& row);
    // The same for records read before (tests replay recorded sequences through it); clears the
    // markers in the copies it gets and returns whether the link's markers must be cleared.
    bool Refresh(StatusRecord previous, StatusRecord current, bool connected, std::vector<std::string>& recentEvents,
                 SiteRow& row, bool* clearMarkers = nullptr, const std::string& reason = std::string());
    // The error pane's word for an address the link could not use ("" when there is none).
    std::string AddressReason(AddressProblem problem, const std::string& address) const;

    // A program event with empty site fields: the key's text, or the text used as a format
    // for the argument. Logged only when APP_INFO is on.
    void RecordProgramEvent(const std::string& textKey);
    void RecordProgramEvent(const std::string& textKey, const std::string& argument);
    void LogAppEvent(const std::string& textKey, const std::string& argument) override {
        RecordProgramEvent(textKey, argument);
    }

private:
    void Record(const SiteEvent& event, std::vector<std::string>& recentEvents, const SiteRow& row);
    std::string Text(const std::string& key) const;

    const IEventSettings& m_settings;
    const IErrorWatchSettings& m_errorWatch;
    const ILocalClock& m_clock;
    TextLookup m_texts;
    IEventLogWriter* m_log = nullptr;
    IMainWindowPopup* m_popup = nullptr;
    IErrorPane* m_errorPane = nullptr;
    ISiteEventCounter* m_counter = nullptr;
};

} // namespace talvo::keldra
