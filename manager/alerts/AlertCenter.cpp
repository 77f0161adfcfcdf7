/*
 * Joins the book, the rooms' marks and the burst to the dispatcher's timers and the companion
 * store. A site refresh goes through SiteFault to CRoomAlarms; new alarms enter the burst, which
 * is flushed kBurst later as one notification and sound. Operator commands edit the book, record
 * the change, reassess the marks, and call Sync. Sync loads the companion file, Loaded merges it,
 * and Save writes back only when this copy has more. Asynchronous replies carry the shared alive
 * flag and the generation, so a reply arriving after destruction or after a companion change is
 * dropped.
 */
#include "manager/alerts/AlertCenter.h"

#include <ctime>
#include <pwd.h>
#include <unistd.h>

#include "common/LanguageText.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/alerts/QuietHours.h"

namespace talvo::alerts {

Seconds EpochOf(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    return static_cast<Seconds>(std::mktime(&tm));
}

std::string FormatAlertTime(Seconds at) {
    const std::time_t time = static_cast<std::time_t>(at);
    std::tm tm{};
    localtime_r(&time, &tm);
    char text[32];
    // The output, such as "2026/12/14 13:05", is 16 characters, well within the 32-byte buffer.
    std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M", &tm);
    return text;
}

std::string DescribeChange(const AlertChange& c) {
    switch (c.kind) {
    case AlertChange::Kind::Acknowledged:
        return c.until == 0 ? FormatText("IDS_LOG_ALERT_ACK_FIXED", c.by, c.note)
                            : FormatText("IDS_LOG_ALERT_ACK_UNTIL", c.by, FormatAlertTime(c.until), c.note);
    case AlertChange::Kind::AckCleared: return FormatText("IDS_LOG_ALERT_ACK_ENDED", c.by);
    case AlertChange::Kind::MaintenanceSet:
        return FormatText("IDS_LOG_ALERT_MAINT", c.by, FormatAlertTime(c.start), FormatAlertTime(c.until), c.note);
    case AlertChange::Kind::MaintenanceEnded: return FormatText("IDS_LOG_ALERT_MAINT_ENDED", c.by);
    }
    return std::string();
}

std::string LoginName() {
    // The password entry's name is tried first, then a non-empty USER variable, and otherwise "".
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return std::string();
}

CAlertCenter::CAlertCenter(IDispatcher& dispatcher, const ManagerSettings& settings, const ILocalClock& clock)
    : m_dispatcher(dispatcher), m_settings(settings), m_clock(clock), m_operator(LoginName()) {
    // The tick repeats. Its id is kept so the destructor can stop it.
    m_tickTimer = m_dispatcher.startTimer(kTick, true, [this] { Tick(); });
}

CAlertCenter::~CAlertCenter() {
    *m_alive = false;
    if (m_tickTimer) m_dispatcher.stopTimer(m_tickTimer);
    if (m_burstTimer) m_dispatcher.stopTimer(m_burstTimer);
}

bool CAlertCenter::IsQuietNow() const {
    return IsQuietTime(m_settings, m_clock.Now());
}

RoomMark CAlertCenter::Mark(const RoomName& room) const {
    const RoomAlarm* known = m_rooms.Find(room);
    return known ? known->mark : RoomMark::Healthy;
}

void CAlertCenter::SetCompanion(std::unique_ptr<ICompanionStore> store) {
    // Raising the generation makes replies for the previous store's loads and saves be ignored.
    // The book is emptied and m_loaded reset, so the first load's entries are shown through
    // KnownAtOpen rather than logged.
    ++m_generation;
    m_store = std::move(store);
    m_book = CAlertBook();
    m_failureTold = false;
    m_loaded = false;
    Reassess();
    Sync();
}

void CAlertCenter::Sync() {
    if (!m_store) return;
    const uint64_t generation = m_generation;
    m_store->Load([this, alive = m_alive, generation](bool ok, const std::string& content) {
        if (*alive) Loaded(generation, ok, content);
    });
}

void CAlertCenter::Loaded(uint64_t generation, bool ok, const std::string& content) {
    // The reply is dropped when it belongs to an earlier companion or when the store was cleared
    // with nullptr.
    if (generation != m_generation || !m_store) return;
    if (!ok) return Failed(content);
    CAlertBook stored;
    std::string error;
    if (!content.empty() && !ReadCompanion(content, stored, error))
        return Failed(m_store->Name() + ": " + error); // never written over: it may be a colleague's newer format
    for (const AlertChange& change : m_book.Merge(stored)) {
        // After the first load, entries arriving in a merge are colleagues' edits and are logged.
        // On the first load they are only shown as what the file held.
        if (m_loaded) Record(change, true);
        else if (m_frontEnd) m_frontEnd->KnownAtOpen(change);
    }
    m_loaded = true;
    Reassess();
    // The file is written back only when this copy has an entry missing from the file or newer
    // than the file's; otherwise the read alone ends any failure streak.
    if (m_book.HasNewerThan(stored)) Save();
    else m_failureTold = false;
}

void CAlertCenter::Save() {
    if (!m_store) return;
    // Pruning before writing keeps old cleared entries out of the file.
    m_book.Prune(Now());
    const uint64_t generation = m_generation;
    m_store->Save(WriteCompanion(m_book), [this, alive = m_alive, generation](const std::string& failure) {
        if (!*alive || generation != m_generation) return;
        if (failure.empty()) m_failureTold = false;
        else Failed(failure);
    });
}

void CAlertCenter::Failed(const std::string& why) {
    // Only the first failure of a streak reaches the front end. A successful save, or a load that
    // needs no write, ends the streak.
    if (m_failureTold) return;
    m_failureTold = true;
    if (m_frontEnd) m_frontEnd->CompanionFailed(why);
}

void CAlertCenter::Record(const AlertChange& change, bool colleague) {
    if (m_changeLog) m_changeLog(change.scope, DescribeChange(change));
    if (m_frontEnd) m_frontEnd->ChangeRecorded(change, colleague);
}

bool CAlertCenter::SiteFault(const RoomName& room, uint32_t fault) {
    const Seconds now = Now();
    // The active acknowledgement is copied only when the fault drops to 0, before Update runs, so
    // its note and author can still be logged if the outcome reports it cleared.
    const Acknowledgement* before = fault == 0 ? m_book.ActiveAck(room, now) : nullptr;
    const Acknowledgement ended = before ? *before : Acknowledgement();
    CRoomAlarms::Outcome outcome = m_rooms.Update(m_book, room, fault, now);
    if (outcome.ackCleared) {
        AlertChange change{AlertChange::Kind::AckCleared, RoomScope{room.tab, room.group, room.site}, ended.note,
                           ended.by};
        Record(change, false);
        Save();
    }
    if (outcome.newAlarm) NewAlarm(room, fault);
    if (outcome.changed || outcome.ackCleared) {
        if (m_frontEnd) m_frontEnd->MarksChanged();
    }
    // Also true when a maintenance window covers the room now, whatever mark Update returned.
    return outcome.mark == RoomMark::Acknowledged || outcome.mark == RoomMark::Maintenance ||
           m_book.ActiveMaintenance(room, now) != nullptr;
}

void CAlertCenter::SiteEvent(const RoomName& room, const std::string& text) {
    // An event is dropped when event notifications are off, when the room is in maintenance, or
    // when its mark is Acknowledged.
    if (!m_settings.notifyEvents || m_book.ActiveMaintenance(room, Now())) return;
    const RoomMark mark = Mark(room);
    if (mark == RoomMark::Acknowledged) return;
    AddToBurst(BurstItem{room, 0, text});
}

void CAlertCenter::ForgetRooms() {
    m_rooms.Clear();
    if (m_frontEnd) m_frontEnd->MarksChanged();
}

void CAlertCenter::NewAlarm(const RoomName& room, uint32_t fault) {
    m_burstHasAlarm = true;
    // When neither notifications nor sound are wanted, nothing is added, so no burst timer starts
    // and the flag waits for a later burst.
    if (m_settings.notifyErrors || m_settings.soundUsed) AddToBurst(BurstItem{room, fault, std::string()});
}

void CAlertCenter::AddToBurst(BurstItem item) {
    m_burst.Add(std::move(item));
    // Only the first item starts the timer, so later items join the same 2 s burst instead of
    // extending it.
    if (m_burstTimer) return;
    m_burstTimer = m_dispatcher.startTimer(kBurst, false, [this] {
        // The id is cleared before flushing, so BurstPending reads false and the next AddToBurst
        // starts a new timer.
        m_burstTimer = 0;
        FlushBurst();
    });
}

void CAlertCenter::FlushBurst() {
    if (m_burst.Empty()) return;
    // An alarm acknowledged while the burst gathered is no longer told.
    Notification n = m_burst.Take();
    const bool alarm = m_burstHasAlarm;
    m_burstHasAlarm = false;
    // The burst has already been taken and the alarm flag reset, so the quiet hours discard the
    // burst rather than postpone it.
    if (IsQuietNow()) return; // the quiet hours drop the burst: nothing to tell later either
    // A burst holding any alarm is shown only when error notifications are on; an events-only
    // burst only when event notifications are on.
    const bool tell = n.error ? m_settings.notifyErrors : m_settings.notifyEvents;
    if (tell && m_frontEnd) m_frontEnd->Notify(n);
    // The sound plays only if some room is still alarming at flush time. m_lastSound then starts
    // the repeat timing used by Tick.
    if (alarm && m_settings.soundUsed && m_rooms.Counts().alarms > 0) {
        m_lastSound = Now();
        if (m_frontEnd) m_frontEnd->PlaySound();
    }
}

void CAlertCenter::Reassess() {
    const CRoomAlarms::Reassessed r = m_rooms.Reassess(m_book, Now());
    for (const RoomName& room : r.alarming)
        if (const RoomAlarm* known = m_rooms.Find(room)) NewAlarm(room, known->fault);
    if (!r.changed.empty() && m_frontEnd) m_frontEnd->MarksChanged();
}

void CAlertCenter::Tick() {
    const Seconds now = Now();
    std::vector<RoomName> expired = m_book.Expire(now);
    for (const RoomName& room : expired) {
        AlertChange change{AlertChange::Kind::AckCleared, RoomScope{room.tab, room.group, room.site}, "", ""};
        for (const Acknowledgement& a : m_book.Acks())
            if (a.room == room && a.cleared && a.until != 0 && a.until <= now) change.by = a.by;
        Record(change, false);
    }
    if (!expired.empty()) Save();
    Reassess();
    // A repeat needs an earlier sound (m_lastSound not 0). Example: a soundRepeat of 10 allows a
    // repeat 600 s or more after the last sound, checked on each 5 s tick and never in the quiet
    // hours.
    if (m_settings.soundUsed && m_settings.soundRepeat > 0 && m_rooms.Counts().alarms > 0 && m_lastSound != 0 &&
        now - m_lastSound >= static_cast<Seconds>(m_settings.soundRepeat) * 60 && !IsQuietNow()) {
        m_lastSound = now;
        if (m_frontEnd) m_frontEnd->PlaySound();
    }
}

int CAlertCenter::Acknowledge(const std::vector<RoomName>& rooms, const std::string& note, int hours) {
    const Seconds now = Now();
    int count = 0;
    for (const RoomName& room : rooms) {
        const RoomAlarm* known = m_rooms.Find(room);
        // Rooms that CRoomAlarms has no record of are passed over and not counted.
        if (!known) continue;
        m_book.Acknowledge(room, known->fault, note, m_operator, now, hours);
        // The change's until repeats the book's calculation: 2 hours gives now + 7200, and 0 hours
        // gives 0.
        Record(AlertChange{AlertChange::Kind::Acknowledged, RoomScope{room.tab, room.group, room.site}, note,
                           m_operator, hours > 0 ? now + static_cast<Seconds>(hours) * 3600 : 0, now},
               false);
        ++count;
    }
    if (count == 0) return 0;
    Reassess();
    // Sync rather than Save: the file is read and merged first, and written back only if this copy
    // then holds more, so colleagues' edits are never overwritten unread.
    Sync();
    return count;
}

bool CAlertCenter::ClearAck(const RoomName& room) {
    // When the room had no active acknowledgement, nothing is recorded, reassessed or synced.
    if (!m_book.ClearAck(room, m_operator, Now())) return false;
    Record(AlertChange{AlertChange::Kind::AckCleared, RoomScope{room.tab, room.group, room.site}, "", m_operator},
           false);
    Reassess();
    Sync();
    return true;
}

void CAlertCenter::AddMaintenance(const RoomScope& scope, Seconds start, Seconds end, const std::string& note,
                                  bool shutDownAnyway) {
    m_book.AddMaintenance(scope, start, end, note, m_operator, shutDownAnyway, Now());
    Record(AlertChange{AlertChange::Kind::MaintenanceSet, scope, note, m_operator, end, start}, false);
    Reassess();
    Sync();
}

bool CAlertCenter::EndMaintenance(const RoomScope& scope) {
    // The scope must match a window's scope exactly for that window to end.
    if (!m_book.EndMaintenance(scope, m_operator, Now())) return false;
    Record(AlertChange{AlertChange::Kind::MaintenanceEnded, scope, "", m_operator}, false);
    Reassess();
    Sync();
    return true;
}

} // namespace talvo::alerts
