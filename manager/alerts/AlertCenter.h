#pragma once
// The manager's alerts in one place: the project's acknowledgements and maintenance (kept in
// its companion file and merged with every other manager's copy), each room's alarm mark,
// the burst of new alarms that becomes one desktop notification, and the sound with its
// repeat, both off in the quiet hours. The recorder hands it every site refresh and event; the
// window and the headless monitor show what it decides through IAlertFrontEnd.
// Runs on the dispatcher's thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "manager/alerts/AlarmBurst.h"
#include "manager/alerts/AlertBook.h"
#include "manager/alerts/CompanionStore.h"
#include "manager/alerts/RoomAlarms.h"
#include "manager/log/LocalClock.h"
#include "manager/model/ManagerSettings.h"

namespace talvo::alerts {

class IAlertFrontEnd {
public:
    virtual ~IAlertFrontEnd() = default;
    virtual void Notify(const Notification&) {}
    virtual void PlaySound() {}
    // Rooms' marks or the counts changed: the grid, the error pane and the tray redraw.
    virtual void MarksChanged() {}
    // A change of the book, this operator's (colleague false) or one that came in a merge.
    virtual void ChangeRecorded(const AlertChange&, bool /*colleague*/) {}
    // What the companion file held when the project opened (not logged: nothing changed).
    virtual void KnownAtOpen(const AlertChange&) {}
    // The companion file could not be read or written (why says so); told once per failure streak.
    virtual void CompanionFailed(const std::string& /*why*/) {}
};

// Seconds since the epoch of a local time (the injected clock's time).
Seconds EpochOf(const LocalTime& t);
// "2026/12/14 13:05" of seconds since the epoch, in local time.
std::string FormatAlertTime(Seconds at);
// The log's text of a change: who, until when, the note.
std::string DescribeChange(const AlertChange& change);
// The operator's login name ("" when none can be found).
std::string LoginName();

class CAlertCenter {
public:
    // How long new alarms are gathered before they are told as one notification.
    static constexpr std::chrono::milliseconds kBurst{2000};
    // How often expiry, maintenance start and end and the sound's repeat are looked at.
    static constexpr std::chrono::milliseconds kTick{5000};

    CAlertCenter(IDispatcher& dispatcher, const ManagerSettings& settings,
                 const ILocalClock& clock = CSystemClock::Instance());
    ~CAlertCenter();
    CAlertCenter(const CAlertCenter&) = delete;
    CAlertCenter& operator=(const CAlertCenter&) = delete;

    void SetFrontEnd(IAlertFrontEnd* frontEnd) { m_frontEnd = frontEnd; }
    // Each change is logged as an event of its room (or tab or group) with this.
    using ChangeLog = std::function<void(const RoomScope& scope, const std::string& text)>;
    void SetChangeLog(ChangeLog log) { m_changeLog = std::move(log); }
    void SetOperator(std::string name) { m_operator = std::move(name); }
    const std::string& Operator() const { return m_operator; }

    // The open project's companion file (nullptr: no project). The book starts empty and is
    // read from it at once.
    void SetCompanion(std::unique_ptr<ICompanionStore> store);
    // Reads the companion file, merges it in and writes it back when this copy has more.
    void Sync();

    // A site row's refresh: the room's fault now (0 healthy). True when the room raises no
    // pop-up now (acknowledged or in maintenance).
    bool SiteFault(const RoomName& room, uint32_t fault);
    // A recorded event of a room that is no alarm itself (power, motors).
    void SiteEvent(const RoomName& room, const std::string& text);
    // The rooms of the project changed (reload, close): forgets rooms' marks.
    void ForgetRooms();

    // The operator's commands; each is logged, merged into the companion file and redrawn.
    // Rooms that are not faulty are passed over; returns how many were acknowledged.
    int Acknowledge(const std::vector<RoomName>& rooms, const std::string& note, int hours);
    bool ClearAck(const RoomName& room);
    void AddMaintenance(const RoomScope& scope, Seconds start, Seconds end, const std::string& note,
                        bool shutDownAnyway);
    bool EndMaintenance(const RoomScope& scope);

    // Expiry, maintenance start and end, the sound's repeat (the periodic tick runs it).
    void Tick();

    RoomMark Mark(const RoomName& room) const;
    const RoomAlarm* Find(const RoomName& room) const { return m_rooms.Find(room); }
    const Acknowledgement* AckOf(const RoomName& room) const { return m_book.ActiveAck(room, Now()); }
    const Maintenance* MaintenanceOf(const RoomName& room) const { return m_book.ActiveMaintenance(room, Now()); }
    AlarmCounts Counts() const { return m_rooms.Counts(); }
    bool ShutdownSkips(const RoomName& room) const { return m_book.ShutdownSkips(room, Now()); }
    bool IsQuietNow() const;
    const CAlertBook& Book() const { return m_book; }
    CAlertBook& BookForTests() { return m_book; }
    Seconds Now() const { return EpochOf(m_clock.Now()); }
    bool HasCompanion() const { return m_store != nullptr; }
    // New alarms are being gathered for a notification (its burst has not ended yet).
    bool BurstPending() const { return m_burstTimer != 0; }

private:
    void Record(const AlertChange& change, bool colleague);
    void NewAlarm(const RoomName& room, uint32_t fault);
    void AddToBurst(BurstItem item);
    void FlushBurst();
    void Reassess();
    void Loaded(uint64_t generation, bool ok, const std::string& content);
    void Save();
    void Failed(const std::string& why);

    IDispatcher& m_dispatcher;
    const ManagerSettings& m_settings;
    const ILocalClock& m_clock;
    IAlertFrontEnd* m_frontEnd = nullptr;
    ChangeLog m_changeLog;
    std::string m_operator;
    std::unique_ptr<ICompanionStore> m_store;
    uint64_t m_generation = 0; // a load for an earlier companion is stale
    bool m_loaded = false;     // the companion file was read since it was set
    bool m_failureTold = false;
    CAlertBook m_book;
    CRoomAlarms m_rooms;
    CAlarmBurst m_burst;
    bool m_burstHasAlarm = false;
    TimerId m_burstTimer = 0;
    TimerId m_tickTimer = 0;
    Seconds m_lastSound = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace talvo::alerts
