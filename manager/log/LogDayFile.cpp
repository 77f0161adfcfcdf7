#include "manager/log/LogDayFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/AtomicFile.h"
#include "common/FileRead.h"
#include "manager/log/LogPaths.h"
#include "manager/log/XlsLogReader.h"

namespace talvo {
namespace {

constexpr int kMaxNamesBeside = 999;

// "<folder>/20240305.xls" -> "<folder>/20240305_<n>.xls"
std::string NameBeside(const std::string& path, int n) {
    return InsertBeforeExtension(path, "_" + std::to_string(n));
}

// Temporary copies left by a save that a crash interrupted ("<file>.tmp.<pid>.<n>").
void RemoveInterruptedSaves(const std::string& path) {
    std::string folder = FolderOf(path);
    std::string prefix = path.substr(path.find_last_of('/') + 1) + ".tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlink((folder + "/" + e->d_name).c_str());
    }
    ::closedir(dir);
}

void SortByIndex(std::vector<JournalEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.index < b.index; });
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

CLogDayFile::CLogDayFile(ILogErrorSink* errors) : m_errors(errors) {}

CLogDayFile::~CLogDayFile() {
    Close();
}

std::string CLogDayFile::Path() const {
    std::lock_guard<std::mutex> lock(m_bookLock);
    return m_path;
}

bool CLogDayFile::Identify(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool CLogDayFile::ChooseFile(const std::string& path, Mode mode, std::vector<LogRow>& rows,
                             std::vector<JournalEntry>& entries, CarriedRows& carried,
                             std::vector<std::string>& notes) {
    if (!IsFolder(FolderOf(path))) return false; // a missing log folder is not created here
    for (int n = 1; n <= kMaxNamesBeside; ++n) {
        // Recovering stays with the file it was asked for unless rows must be carried beside it.
        if (mode == Mode::RecoverOnly && n > 1 && carried.rows.empty()) return false;
        std::string candidate = n == 1 ? path : NameBeside(path, n);
        JournalOpen opened = m_journal.Open(CLogJournal::PathFor(candidate), entries);
        if (opened == JournalOpen::Failed) return false;
        if (opened == JournalOpen::InUse) continue;
        if (!m_journal.KeptAside().empty())
            notes.push_back("The event log journal of " + candidate +
                            " was damaged; every event that could be read is kept, and the journal as it was found "
                            "is kept as " +
                            m_journal.KeptAside() + ".");

        rows.clear();
        struct stat st {};
        bool exists = ::stat(candidate.c_str(), &st) == 0;
        bool ours = !exists && errno == ENOENT;
        std::string bytes;
        // Only a file written back unchanged is appended to: whatever the writer would drop
        // (numbers, further columns, formats a spreadsheet program added) makes it another's.
        if (exists && S_ISREG(st.st_mode) && ReadRegularFile(candidate, bytes))
            ours = ReadAppendableLogWorkbook(bytes, rows);
        if (!ours) {
            // Leave the other file alone. The rows of its journal are in no readable workbook:
            // they go on into the file used, and that journal goes once they are saved there
            // (one we only just created goes at once).
            if (!entries.empty()) {
                SortByIndex(entries);
                for (JournalEntry& e : entries)
                    carried.rows.push_back(std::move(e.row));
                carried.journals.push_back(CLogJournal::PathFor(candidate));
            }
            m_journal.Close(entries.empty());
            continue;
        }
        m_path = candidate;
        m_savedOnce = exists && Identify(candidate, m_saved);
        return true;
    }
    return false;
}

bool CLogDayFile::Open(const std::string& path) {
    return OpenFile(path, Mode::MayMoveAside);
}

bool CLogDayFile::Recover(const std::string& path, ILogErrorSink* errors) {
    CLogDayFile file(errors);
    if (!file.OpenFile(path, Mode::RecoverOnly)) return false;
    file.Close();
    return true;
}

bool CLogDayFile::OpenFile(const std::string& path, Mode mode) {
    Close();
    std::vector<std::string> notes;
    bool opened;
    {
        std::lock_guard<std::mutex> book(m_bookLock);
        opened = OpenFileLocked(path, mode, notes);
    }
    for (const std::string& note : notes)
        Report(note);
    return opened;
}

bool CLogDayFile::OpenFileLocked(const std::string& path, Mode mode, std::vector<std::string>& notes) {
    std::vector<LogRow> rows;
    std::vector<JournalEntry> entries;
    CarriedRows carried;
    if (!ChooseFile(path, mode, rows, entries, carried, notes)) return false;
    RemoveInterruptedSaves(m_path);

    // Replay what the journal holds beyond the rows the workbook already has.
    SortByIndex(entries);
    uint64_t next = rows.size();
    bool replayed = false;
    for (JournalEntry& e : entries) {
        if (e.index < next) continue;
        rows.push_back(std::move(e.row));
        next = e.index + 1;
        replayed = true;
    }
    if (mode == Mode::RecoverOnly && !replayed && carried.rows.empty()) {
        m_journal.Close(true); // the workbook already holds everything
        return false;
    }
    const bool carriedOn = !carried.rows.empty();
    if (carriedOn) {
        const std::string& journal = carried.journals.front();
        std::string passedOver = journal.substr(0, journal.size() - std::strlen(CLogJournal::kSuffix));
        notes.push_back("The event log cannot append to " + passedOver + "; the " +
                        std::to_string(carried.rows.size()) + " events its journal held are kept in " + m_path + ".");
    }
    for (LogRow& row : carried.rows)
        rows.push_back(std::move(row));
    m_book = std::make_unique<CXlsLogBook>();
    for (const LogRow& row : rows)
        m_book->AddRow(row);
    m_nextIndex = rows.size();
    m_unsaved = replayed || carriedOn || !m_savedOnce;

    // The file exists (with the header at least) and holds every journalled row before the
    // journal starts again.
    std::string error;
    if ((m_unsaved && !SaveLocked(error)) || !m_journal.Clear()) {
        m_journal.Close(false);
        m_book.reset();
        return false;
    }
    for (const std::string& journal : carried.journals)
        ::unlink(journal.c_str());
    m_open = true;
    m_stop = false;
    m_saveFailing = false;
    m_journalFailing = false;
    m_saver = std::thread([this] { SaveLoop(); });
    return true;
}

std::string CLogDayFile::Append(const LogRow& row) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    if (!m_open) return std::string();
    bool journalled = m_journal.Append(m_nextIndex++, row);
    m_pending.push_back(row);
    if (journalled) {
        m_journalFailing = false;
        return std::string();
    }
    if (m_journalFailing) return std::string();
    m_journalFailing = true;
    return "The event log journal cannot be written (" + m_journal.LastError() +
           "). Events are kept in memory until the workbook is saved.";
}

bool CLogDayFile::Save() {
    std::string error;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_bookLock);
        if (!m_book) return false;
        ok = SaveLocked(error);
    }
    if (!error.empty()) Report(error);
    return ok;
}

// Takes the waiting rows into the workbook and writes it over the file; error is set on the
// first failure after a success.
bool CLogDayFile::SaveLocked(std::string& error) {
    std::vector<LogRow> rows;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        rows.swap(m_pending);
    }
    for (const LogRow& row : rows)
        m_book->AddRow(row);
    if (rows.empty() && !m_unsaved) return true;
    m_unsaved = true;

    // Someone else wrote the file since we did: keep their file and move on beside it.
    FileIdentity now;
    if (Identify(m_path, now) && !(m_savedOnce && now == m_saved) && !MoveAside()) {
        if (!m_saveFailing) error = "The event log cannot find a free file name beside " + m_path + ".";
        m_saveFailing = true;
        return false;
    }
    std::string file = m_book->BuildFile();
    if (!WriteFileAtomically(m_path, file)) {
        if (!m_saveFailing)
            error = "The event log workbook " + m_path + " cannot be saved (" + std::strerror(errno) +
                    "). Its events are kept in the journal beside it, and saving goes on by itself as soon as the "
                    "folder can be written again.";
        m_saveFailing = true;
        return false;
    }
    m_savedOnce = Identify(m_path, m_saved);
    m_unsaved = false;
    m_saveFailing = false;
    return true;
}

bool CLogDayFile::MoveAside() {
    for (int n = 2; n <= kMaxNamesBeside; ++n) {
        std::string candidate = NameBeside(m_path, n);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 || ::stat(CLogJournal::PathFor(candidate).c_str(), &st) == 0) continue;
        if (!m_journal.Rename(CLogJournal::PathFor(candidate))) return false;
        m_path = candidate;
        m_savedOnce = false;
        return true;
    }
    return false;
}

void CLogDayFile::SaveLoop() {
    std::unique_lock<std::mutex> lock(m_pendingLock);
    while (!m_stop) {
        m_wake.wait_for(lock, kSaveInterval, [this] { return m_stop; });
        if (m_stop) break;
        lock.unlock();
        Save();
        lock.lock();
    }
}

void CLogDayFile::Close() {
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (!m_open) return;
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_saver.joinable()) m_saver.join();
    bool saved = Save();
    // Every row is in the workbook: the journal has done its work.
    m_journal.Close(saved);
    std::lock_guard<std::mutex> book(m_bookLock);
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_book.reset();
    m_pending.clear();
    m_open = false;
}

void CLogDayFile::Report(const std::string& message) {
    if (m_errors) m_errors->OnLogError(message);
}

} // namespace talvo
