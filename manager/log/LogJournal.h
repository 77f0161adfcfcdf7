#pragma once
// Append-only journal beside a day file: every event is written here the moment it is logged and
// flushed to disk within a fifth of a second, so that it survives a crash or power cut that
// comes before the workbook is saved. The next Open of the day file replays it.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "manager/log/JournalFormat.h"

namespace talvo {

enum class JournalOpen { Opened, InUse, Failed };

class CLogJournal {
public:
    CLogJournal() = default;
    ~CLogJournal();
    CLogJournal(const CLogJournal&) = delete;
    CLogJournal& operator=(const CLogJournal&) = delete;

    // Opens or creates the journal, takes the writer's lock on it (InUse when another writer
    // holds it) and reads its good entries: a damaged entry is skipped and reading goes on
    // with the next good one; a torn entry at the end is cut off. A journal that could not be
    // read whole is first kept as it was found under DamagedPathFor's name (see KeptAside);
    // the journal then holds its good entries only. Starts flushing.
    JournalOpen Open(const std::string& path, std::vector<JournalEntry>& entries);
    // Writes one entry (one write call; it reaches the disk with the next flush).
    bool Append(uint64_t index, const LogRow& row);
    // Drops every entry: called once they are all safely in the workbook.
    bool Clear();
    // Gives the journal a new name (it follows its workbook when that moves aside).
    bool Rename(const std::string& path);
    // Stops flushing, flushes and closes; with remove the file is deleted.
    void Close(bool remove);

    bool IsOpen() const { return m_fd >= 0; }

    // Text of the last failure ("" when none).
    std::string LastError() const;
    // Where the last Open kept the journal it could not read whole ("" when it read it whole).
    std::string KeptAside() const;

    // The journal's file name for a day file.
    static std::string PathFor(const std::string& workbookPath) { return workbookPath + ".journal"; }
    static constexpr const char* kSuffix = ".journal";
    // The name under which a journal that could not be read whole is kept (".2", ".3", ... follow
    // when it is taken); it no longer ends in kSuffix, so it is never replayed again.
    static std::string DamagedPathFor(const std::string& journalPath) { return journalPath + ".damaged"; }

private:
    void FlushLoop();
    void Flush();
    // Reserves disk room beyond m_end (m_writeLock held, or before the flusher starts).
    void ReserveAhead();

    std::string m_path;
    int m_fd = -1;
    off_t m_end = 0;         // where the next entry goes
    off_t m_reservedEnd = 0; // disk room is reserved up to here

    std::atomic<bool> m_dirty{false};
    mutable std::mutex m_writeLock; // appends, clearing and the texts below
    std::string m_lastError;
    std::string m_keptAside;

    std::mutex m_flushLock;
    std::condition_variable m_flushWake;
    bool m_stopFlushing = false;
    std::thread m_flusher;
};

} // namespace talvo
