#pragma once
// The bytes of the event journal: a mark, then one entry per logged row (payload length, CRC-32
// of the payload, the row's position and its eight texts). Reading passes over damage so that
// one bad byte costs one entry, not the rest of the journal.
#include <cstdint>
#include <string>
#include <vector>

#include "manager/log/LogRow.h"

namespace talvo {

struct JournalEntry {
    uint64_t index = 0; // position of the row among the day file's rows
    LogRow row;
};

// The mark every journal starts with.
const std::string& JournalMark();

// One entry as it is appended to the journal.
std::string EncodeJournalEntry(uint64_t index, const LogRow& row);

// Reads every good entry of a journal's bytes, in order, and gives the journal they make (the
// mark and those entries). A damaged stretch is passed over byte by byte until the next good
// entry. True when every byte was part of the mark or of a good entry (or the file is new).
bool ReadJournalEntries(const std::string& bytes, std::vector<JournalEntry>& entries, std::string& good);

} // namespace talvo
