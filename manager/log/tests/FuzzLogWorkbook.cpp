// Any bytes as a day file in the log folder: the reader that decides whether a day's workbook
// is appended to never crashes, and a workbook it takes as its own writes out again with one
// more row and reads back with every row it held.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/log/XlsLogBook.h"
#include "manager/log/XlsLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::vector<talvo::LogRow> rows;
    talvo::ReadLogWorkbook(file, rows);
    rows.clear();
    if (!talvo::ReadAppendableLogWorkbook(file, rows)) return 0;

    const talvo::LogRow added{"2024/03/05 09:00:00", "KELDRA", "T", "G", "S", "10.0.0.1", "ERROR", "added"};
    talvo::CXlsLogBook book;
    for (const talvo::LogRow& row : rows)
        book.AddRow(row);
    book.AddRow(added);
    std::vector<talvo::LogRow> again;
    if (!talvo::ReadAppendableLogWorkbook(book.BuildFile(), again)) std::abort();
    if (again.size() != rows.size() + 1 || again.back() != added) std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (again[i] != rows[i]) std::abort();
    return 0;
}
