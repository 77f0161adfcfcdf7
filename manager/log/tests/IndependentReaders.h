#pragma once
// Runs the workbook checks of other programs (python3-xlrd, LibreOffice) on our files.
#include <string>
#include <utility>
#include <vector>

#include "manager/log/LogRow.h"

namespace talvo::test {

struct ExpectedSheet {
    std::string name;
    std::vector<LogRow> rows; // including the header row
};

struct ExpectedWorkbook {
    std::vector<ExpectedSheet> sheets;
    bool checkNames = true; // "LOG" over A1:H1 and each sheet's filter range
};

// The sheets our writer makes for these rows: headers, 65,535 rows per sheet.
ExpectedWorkbook ExpectedFor(const std::vector<LogRow>& rows);

// Runs a program (no shell) and waits; its standard output and error go to output.
int RunProgramAndWait(const std::vector<std::string>& argv, std::string& output);

// Empty when python3-xlrd reads exactly the expected workbook; else the differences.
std::string CheckWithXlrd(const std::string& workbook, const ExpectedWorkbook& expected, const std::string& workFolder);
// The same through LibreOffice's conversion to CSV, for several workbooks in one run.
std::string CheckWithLibreOffice(const std::vector<std::pair<std::string, ExpectedWorkbook>>& workbooks,
                                 const std::string& workFolder);

// Opens the workbook in LibreOffice and saves it again as an Excel 97-2003 file, as an operator
// might; the new file's bytes, or "" when LibreOffice failed (output then says why).
std::string ResaveWithLibreOffice(const std::string& workbook, const std::string& workFolder, std::string& output);

} // namespace talvo::test
