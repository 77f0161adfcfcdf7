#pragma once
// One open day file of the event log: its rows, its journal, and the thread that saves the
// workbook. The workbook on disk is always a whole file: each save writes a new copy and
// renames it over the old one.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "manager/log/LogErrorSink.h"
#include "manager/log/LogJournal.h"
#include "manager/log/LogRow.h"
#include "manager/log/XlsLogBook.h"

namespace talvo {

class CLogDayFile {
public:
    explicit CLogDayFile(ILogErrorSink* errors = nullptr);
    ~CLogDayFile();
    CLogDayFile(const CLogDayFile&) = delete;
    CLogDayFile& operator=(const CLogDayFile&) = delete;

    // Opens the day file: an existing workbook of ours (one the writer writes back unchanged)
    // keeps its rows and is appended to; a file of any other kind (or one another program is
    // logging into) is left as it is and the first usable name beside it, "<name>_2.xls",
    // "<name>_3.xls", ..., is used instead. Rows left in the journal by a crash are replayed,
    // those of a file passed over into the file used. False when the folder is missing or the
    // file cannot be written; nothing is logged then.
    bool Open(const std::string& path);
    // Brings a day file up to date with the journal that a crash left beside it, then closes it
    // and removes the journal. When the file is not ours, the rows of its journal go to the
    // first usable name beside it instead, as Open would continue there. False when there was
    // nothing to replay or the file is in use; the journal then stays unless empty.
    static bool Recover(const std::string& path, ILogErrorSink* errors);
    // Journals the row and queues it for the next save. When the journal cannot take it (the
    // row is still saved with the workbook) the text for the operator is returned, once per
    // streak of failures; otherwise "".
    std::string Append(const LogRow& row);
    // Saves every row appended so far; true when the workbook on disk holds them all.
    bool Save();
    // Saves and closes. The journal is removed once the workbook holds every row; otherwise it
    // stays for the next Open to replay.
    void Close();

    bool IsOpen() const { return m_open; }
    // The file actually written (differs from the path given to Open when that one was not ours).
    std::string Path() const;

    // How often the saving thread saves while new rows are waiting.
    static constexpr std::chrono::milliseconds kSaveInterval{1000};

private:
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modified = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static bool Identify(const std::string& path, FileIdentity& id);
    enum class Mode { MayMoveAside, RecoverOnly };
    // Rows found in the journal of a day file that is not ours: that journal is their only
    // readable copy, so they go on into the file logging continues in, and the journals that
    // held them are removed once they are saved there.
    struct CarriedRows {
        std::vector<LogRow> rows;
        std::vector<std::string> journals;
    };
    bool OpenFile(const std::string& path, Mode mode);
    bool OpenFileLocked(const std::string& path, Mode mode, std::vector<std::string>& notes);
    // notes: what the operator should hear of (said once the file is open).
    bool ChooseFile(const std::string& path, Mode mode, std::vector<LogRow>& rows, std::vector<JournalEntry>& entries,
                    CarriedRows& carried, std::vector<std::string>& notes);
    bool SaveLocked(std::string& error);
    bool MoveAside();
    void SaveLoop();
    void Report(const std::string& message);

    ILogErrorSink* m_errors;
    bool m_open = false;
    CLogJournal m_journal;

    // The workbook and its path belong to whoever holds m_bookLock (the saving thread or Close).
    mutable std::mutex m_bookLock;
    std::string m_path;
    std::unique_ptr<CXlsLogBook> m_book;
    FileIdentity m_saved;
    bool m_savedOnce = false;
    bool m_saveFailing = false;

    // Rows written but not yet in the workbook; the writer and the saving thread share them.
    std::mutex m_pendingLock;
    std::condition_variable m_wake;
    std::vector<LogRow> m_pending;
    uint64_t m_nextIndex = 0;
    bool m_unsaved = false;
    bool m_stop = false;
    bool m_journalFailing = false;
    std::thread m_saver;
};

} // namespace talvo
