// Any bytes as an event journal: reading never crashes, the journal it keeps holds exactly the
// entries it read, and reading that journal again gives the same entries and calls it whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/log/JournalFormat.h"

namespace {

bool SameEntries(const std::vector<talvo::JournalEntry>& a, const std::vector<talvo::JournalEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].index != b[i].index || a[i].row != b[i].row) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<talvo::JournalEntry> entries;
    std::string good;
    const bool whole = talvo::ReadJournalEntries(bytes, entries, good);
    if (whole && !bytes.empty() && bytes.size() >= good.size() && good != bytes) std::abort();

    std::string rebuilt = talvo::JournalMark();
    for (const talvo::JournalEntry& e : entries)
        rebuilt += talvo::EncodeJournalEntry(e.index, e.row);
    if (rebuilt != good) std::abort();

    std::vector<talvo::JournalEntry> again;
    std::string goodAgain;
    if (!talvo::ReadJournalEntries(good, again, goodAgain) || goodAgain != good || !SameEntries(again, entries))
        std::abort();
    return 0;
}
