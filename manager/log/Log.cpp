/*
 * CLog keeps one open CLogDayFile and moves it to the file of each new date. Start opens today's
 * file and then runs a watcher thread that reads the clock every kDayCheckInterval, while Write
 * also switches when a row's date differs from the open date. m_lock guards the day file, folder
 * and open date; m_watchLock only guards the watcher's stop flag. Stop joins the watcher before
 * closing the file. Opening any file also replays journals left beside other workbooks of its
 * folder.
 */
#include "manager/log/Log.h"

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/AtomicFile.h"
#include "manager/log/LogJournal.h"
#include "manager/log/LogPaths.h"

namespace talvo {
namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    // A tail longer than the text returns false before compare could be given an underflowed
    // position.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "<folder>/20240305.xls" -> "<folder>/20240305_copy.xls"
std::string CopyPathFor(const std::string& path) {
    return InsertBeforeExtension(path, "_copy");
}

} // namespace

// The day file reports its own notes and failures through the same sink.
CLog::CLog(const ILocalClock& clock, ILogErrorSink* errors) : m_clock(clock), m_errors(errors), m_day(errors) {}

CLog::~CLog() {
    Stop();
}

std::string CLog::DayFilePath(const std::string& folder, const LocalTime& date) {
    std::string name = FormatDateStamp(date) + ".xls";
    if (folder.empty()) return name;
    return EndsWith(folder, "/") ? folder + name : folder + "/" + name;
}

void CLog::Start(const std::string& folder) {
    // Stopping first joins any earlier watcher, since assigning a new thread to a joinable
    // std::thread would terminate the program.
    Stop();
    // The same time names the file and seeds the watcher, so the watcher switches only once the
    // date differs from it.
    LocalTime now = m_clock.Now();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_folder = folder;
        OpenDayLocked(now);
    }
    std::lock_guard<std::mutex> lock(m_watchLock);
    m_watchStop = false;
    m_watcher = std::thread([this, now] { WatchDays(now); });
}

bool CLog::Open(const std::string& dayFilePath) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A file opened by path has no date, so Write never moves away from it.
    m_dated = false;
    return OpenLocked(dayFilePath);
}

bool CLog::OpenLocked(const std::string& path) {
    m_day.Close();
    if (!m_day.Open(path)) return false;
    // Uses the path actually opened, which may be a "_2" name beside the one asked for, so only
    // that file's own journal is skipped.
    RecoverJournalsBeside(m_day.Path());
    return true;
}

void CLog::OpenDayLocked(const LocalTime& now) {
    m_openDate = now;
    m_dated = true;
    // The result is dropped; a failed open leaves m_day closed, which Write checks.
    OpenLocked(DayFilePath(m_folder, now));
}

// A journal beside another workbook of the folder means that a crash kept its last rows out of
// that workbook (a restart on a later day does not open that day's file again).
void CLog::RecoverJournalsBeside(const std::string& current) {
    std::string folder = FolderOf(current);
    std::vector<std::string> workbooks;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (!EndsWith(name, CLogJournal::kSuffix)) continue;
            std::string workbook = folder + "/" + name.substr(0, name.size() - std::strlen(CLogJournal::kSuffix));
            // Workbooks are gathered first and recovered after closedir, so the listing is not
            // read while Recover creates or removes files.
            if (workbook != current) workbooks.push_back(workbook);
        }
        ::closedir(dir);
    }
    for (const std::string& workbook : workbooks)
        CLogDayFile::Recover(workbook, m_errors);
}

void CLog::Write(const std::string& tab, const std::string& group, const std::string& site, const std::string& address,
                 const std::string& category, const std::string& text) {
    Write(m_clock.Now(), tab, group, site, address, category, text);
}

void CLog::Write(const LocalTime& at, const std::string& tab, const std::string& group, const std::string& site,
                 const std::string& address, const std::string& category, const std::string& text) {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_day.IsOpen()) return;
        // With 2024/03/05 open, a row stamped 2024/03/06 00:00:01 first opens 20240306.xls; a
        // later row dated 03/05 would reopen 20240305.xls.
        if (m_dated && !at.SameDate(m_openDate)) {
            OpenDayLocked(at);
            if (!m_day.IsOpen()) return;
        }
        error = m_day.Append(LogRow{FormatLogTime(at), "TALVO", tab, group, site, address, category, text});
    }
    // The error goes to the sink only after m_lock is released.
    if (!error.empty() && m_errors) m_errors->OnLogError(error);
}

bool CLog::CopyDayFile(std::string* copyPath) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Saving first puts rows still pending in memory into the file that is copied.
    if (!m_day.IsOpen() || !m_day.Save()) return false;
    std::string path = m_day.Path();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file sets eof, which is the normal end here; any other failure rejects the
    // copy.
    if (!in.good() && !in.eof()) return false;
    std::string copy = CopyPathFor(path);
    if (!WriteFileAtomically(copy, bytes)) return false;
    if (copyPath) *copyPath = copy;
    return true;
}

void CLog::OpenLogFolder(const std::function<void(const std::string& folder)>& showFolder) {
    CopyDayFile();
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // After Open by path m_folder may be empty, so the open file's folder is used.
        folder = m_folder.empty() ? FolderOf(m_day.Path()) : m_folder;
    }
    if (showFolder) showFolder(folder);
}

void CLog::Stop() {
    StopWatcher();
    std::lock_guard<std::mutex> lock(m_lock);
    m_day.Close();
    m_dated = false;
}

bool CLog::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_day.IsOpen();
}

std::string CLog::DayFilePath() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_day.IsOpen() ? m_day.Path() : std::string();
}

void CLog::WatchDays(LocalTime lastSeen) {
    std::unique_lock<std::mutex> watch(m_watchLock);
    while (!m_watchStop) {
        // The predicate keeps a stop request made before the wait from being missed.
        m_watchWake.wait_for(watch, kDayCheckInterval, [this] { return m_watchStop; });
        if (m_watchStop) break;
        LocalTime now = m_clock.Now();
        if (now.SameDate(lastSeen)) continue;
        lastSeen = now;
        // m_watchLock is released while the day file is reopened, so StopWatcher can set the stop
        // flag without waiting for the open to finish.
        watch.unlock();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // A Write after midnight may already have moved to the new day's file.
            if (!(m_dated && m_day.IsOpen() && now.SameDate(m_openDate))) OpenDayLocked(now);
        }
        watch.lock();
    }
}

void CLog::StopWatcher() {
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable()) m_watcher.join();
}

} // namespace talvo
