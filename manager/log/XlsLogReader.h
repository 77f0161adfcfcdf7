#pragma once
// Reads the rows back from a day file, so that a day's workbook is appended to rather than
// replaced, and so that a file of any other kind is recognised and left alone.
#include <string>
#include <vector>

#include "manager/log/LogRow.h"

namespace talvo {

// True when the file bytes are an Excel 97-2003 workbook whose every sheet starts with the
// log's header row (as our writer makes them, also after a spreadsheet program saved one again);
// rows then holds the rows below the headers, sheet after sheet, texts as UTF-8.
bool ReadLogWorkbook(const std::string& file, std::vector<LogRow>& rows);

// True when the file is a log workbook that our writer writes again byte for byte from the rows
// it holds (rows then holds them), so that appending to it loses nothing. A workbook that
// ReadLogWorkbook reads but that carries anything more (numbers, further columns, formats,
// names, other streams, as a spreadsheet program leaves after saving it) is refused.
bool ReadAppendableLogWorkbook(const std::string& file, std::vector<LogRow>& rows);

} // namespace talvo
