#pragma once
// The event log: one Excel 97-2003 workbook per day ("YYYYMMDD.xls") in the log folder, one row
// per event, and a day watcher thread that moves to the next day's file after midnight.
//
// Rows survive crashes: each Write goes to an append-only journal beside the workbook at once
// (flushed to disk within 200 ms), and the workbook is saved from memory by a background thread
// about once a second by writing a complete new file and renaming it over the old one. Open
// replays whatever a crash left in a journal.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "manager/log/EventLogWriter.h"
#include "manager/log/LocalClock.h"
#include "manager/log/LogDayFile.h"
#include "manager/log/LogErrorSink.h"

namespace talvo {

class CLog : public IEventLogWriter {
public:
    explicit CLog(const ILocalClock& clock = CSystemClock::Instance(), ILogErrorSink* errors = nullptr);
    ~CLog() override;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Closes the open day file and stops the day watcher; then opens today's file in the folder
    // at once (so the very next Write is kept) and starts the day watcher. The log is always
    // kept: the [LOG] USED switch of the settings does not turn it off.
    void Start(const std::string& folder);
    // Closes the open day file and opens the given one (see CLogDayFile::Open); also replays
    // journals that a crash left beside other day files of the folder.
    bool Open(const std::string& dayFilePath);
    // Appends one event row stamped with the given time; does nothing while no day file is open.
    // An event of another date than the open day file moves to that date's file first.
    void Write(const LocalTime& at, const std::string& tab, const std::string& group, const std::string& site,
               const std::string& address, const std::string& category, const std::string& text) override;
    // The same, stamped with the clock's current time.
    void Write(const std::string& tab, const std::string& group, const std::string& site, const std::string& address,
               const std::string& category, const std::string& text);
    // Saves the open day file and copies it to "<name>_copy.xls" beside it (replacing an older
    // copy), a file the operator can open while logging goes on. False when no file is open or
    // the copy failed.
    bool CopyDayFile(std::string* copyPath = nullptr);
    // The open-log-folder command: the copy above when a file is open, then showFolder with the
    // log folder in every case.
    void OpenLogFolder(const std::function<void(const std::string& folder)>& showFolder);
    // Saves and closes the day file and stops the day watcher.
    void Stop();

    bool IsOpen() const;
    // The file being written ("" when none).
    std::string DayFilePath() const;

    static std::string DayFilePath(const std::string& folder, const LocalTime& date);
    static constexpr std::chrono::milliseconds kDayCheckInterval{1000};

private:
    bool OpenLocked(const std::string& path);
    void OpenDayLocked(const LocalTime& now);
    void RecoverJournalsBeside(const std::string& current);
    void WatchDays(LocalTime lastSeen);
    void StopWatcher();

    const ILocalClock& m_clock;
    ILogErrorSink* m_errors;

    // The one lock around open, close and write.
    mutable std::mutex m_lock;
    CLogDayFile m_day;
    std::string m_folder;
    LocalTime m_openDate;
    bool m_dated = false; // the open file is the day file of m_openDate

    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::thread m_watcher;
};

} // namespace talvo
