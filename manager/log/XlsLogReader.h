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

} // namespace talvo
