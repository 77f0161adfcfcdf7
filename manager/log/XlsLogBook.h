#pragma once
// The event log's rows laid out as an Excel 97-2003 (BIFF8) workbook stream. Cell records are
// kept ready as rows arrive, so that building the stream again after more rows is a quick copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/log/LogRow.h"
#include "manager/log/SharedStrings.h"

namespace talvo {

class CXlsLogBook {
public:
    // A sheet holds the header and at most this many rows (65,536 rows in all, the format's
    // limit); further rows go to sheets "LOG2", "LOG3", ... with the same header.
    static constexpr std::size_t kRowsPerSheet = 65535;

    CXlsLogBook();

    void AddRow(const LogRow& row);
    std::size_t RowCount() const { return m_rowCount; }

    // The "Workbook" stream: one sheet "LOG" (and more as above), header row A1:H1, the name
    // "LOG" over A1:H1 and a filter range on that row.
    std::string BuildStream() const;
    // The whole .xls file: the stream above in its container.
    std::string BuildFile() const;

    // Name of the sheet at a position: "LOG", then "LOG2", "LOG3", ...
    static std::string SheetName(std::size_t index);

private:
    struct Sheet {
        uint32_t rows = 0;             // rows including the header
        std::string finishedBlocks;    // ROW records and cells, 32 rows at a time
        std::vector<std::string> open; // cells of the rows of the unfinished block
    };
    void AddCells(const LogRow& row);
    void AppendGlobals(std::string& out, std::vector<std::size_t>& sheetOffsetFields) const;
    void AppendSheet(std::string& out, std::size_t index) const;

    CSharedStrings m_strings;
    std::vector<Sheet> m_sheets;
    std::size_t m_rowCount = 0;
};

} // namespace talvo
