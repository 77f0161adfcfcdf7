#include "manager/log/XlsLogBook.h"

#include "manager/log/BiffRecord.h"
#include "manager/log/CompoundFile.h"

namespace talvo {
namespace {

constexpr std::size_t kRowsPerBlock = 32;
constexpr uint16_t kCellXf = 15; // the default cell format, after the 15 style formats
constexpr uint16_t kColumnWidths[kLogColumnCount] = {20, 8, 14, 14, 16, 16, 14, 48};

std::string Bof(uint16_t substream) {
    std::string d;
    PutU16(d, biff::kBiff8Version);
    PutU16(d, substream);
    PutU16(d, 0x0DBB); // build
    PutU16(d, 0x07CC); // build year
    PutU32(d, 0);      // file history
    PutU32(d, 0x06);   // lowest version that reads every record
    return d;
}

std::string U16(uint16_t v) {
    std::string d;
    PutU16(d, v);
    return d;
}

// A short text with an 8-bit character count, stored one byte per character (ASCII only here).
std::string ShortAscii(const std::string& text) {
    std::string d;
    PutU8(d, static_cast<uint8_t>(text.size()));
    PutU8(d, 0);
    d.append(text);
    return d;
}

std::string Font() {
    std::string d;
    PutU16(d, 200);    // 10 point
    PutU16(d, 0);      // no italic or strike-out
    PutU16(d, 0x7FFF); // window text colour
    PutU16(d, 400);    // normal weight
    PutU16(d, 0);      // no super- or subscript
    PutU8(d, 0);       // no underline
    PutU8(d, 0);       // family
    PutU8(d, 0);       // character set
    PutU8(d, 0);
    d.append(ShortAscii("Arial"));
    return d;
}

std::string Xf(bool style) {
    std::string d;
    PutU16(d, 0);                       // font 0
    PutU16(d, 0);                       // number format "General"
    PutU16(d, style ? 0xFFF5 : 0x0001); // style XF without parent / cell XF of style 0; locked
    PutU8(d, 0x20);                     // bottom aligned
    PutU8(d, 0);                        // no rotation
    PutU8(d, 0);                        // no indent
    PutU8(d, style ? 0xF4 : 0x00);      // which attribute groups the XF defines itself
    PutU32(d, 0);                       // no borders
    PutU32(d, 0);
    PutU16(d, 0x20C0); // automatic pattern colours
    return d;
}

// A range of A1:H1 on the sheet referenced through EXTERNSHEET entry sheet (tArea3d).
std::string HeaderArea(uint16_t sheet) {
    std::string d;
    PutU8(d, 0x3B);
    PutU16(d, sheet);
    PutU16(d, 0); // first row
    PutU16(d, 0); // last row
    PutU16(d, 0); // first column, absolute
    PutU16(d, static_cast<uint16_t>(kLogColumnCount - 1));
    return d;
}

// A defined name: a plain one ("LOG", workbook scope) or a hidden built-in one (sheet scope).
std::string Name(uint16_t flags, uint16_t sheetScope, const std::string& name, const std::string& formula) {
    std::string d;
    PutU16(d, flags);
    PutU8(d, 0); // no keyboard shortcut
    PutU8(d, static_cast<uint8_t>(name.size()));
    PutU16(d, static_cast<uint16_t>(formula.size()));
    PutU16(d, 0);
    PutU16(d, sheetScope); // 0: workbook; otherwise sheet index + 1
    PutU32(d, 0);          // no menu, description, help or status texts
    PutU8(d, 0);           // name stored one byte per character
    d.append(name);
    d.append(formula);
    return d;
}

std::string RowRecord(uint16_t row) {
    std::string d;
    PutU16(d, row);
    PutU16(d, 0);
    PutU16(d, static_cast<uint16_t>(kLogColumnCount));
    PutU16(d, 0x00FF); // default height
    PutU16(d, 0);
    PutU16(d, 0);
    PutU32(d, 0x000F0100);
    return d;
}

} // namespace

CXlsLogBook::CXlsLogBook() {
    // Even an empty day file shows the header on its first sheet.
    m_sheets.emplace_back();
    AddCells(LogHeaderRow());
}

std::string CXlsLogBook::SheetName(std::size_t index) {
    return index == 0 ? std::string("LOG") : "LOG" + std::to_string(index + 1);
}

void CXlsLogBook::AddRow(const LogRow& row) {
    if (m_sheets.back().rows > kRowsPerSheet) {
        m_sheets.emplace_back();
        AddCells(LogHeaderRow());
    }
    AddCells(row);
    ++m_rowCount;
}

void CXlsLogBook::AddCells(const LogRow& row) {
    Sheet& sheet = m_sheets.back();
    const uint16_t rowIndex = static_cast<uint16_t>(sheet.rows++);
    std::string cells;
    cells.reserve(kLogColumnCount * 14);
    for (std::size_t col = 0; col < kLogColumnCount; ++col) {
        std::string d;
        PutU16(d, rowIndex);
        PutU16(d, static_cast<uint16_t>(col));
        PutU16(d, kCellXf);
        PutU32(d, m_strings.Add(row[col]));
        AppendBiffRecord(cells, biff::kLabelSst, d);
    }
    sheet.open.push_back(std::move(cells));
    if (sheet.open.size() == kRowsPerBlock) {
        const uint32_t first = sheet.rows - kRowsPerBlock;
        for (uint32_t r = 0; r < kRowsPerBlock; ++r)
            AppendBiffRecord(sheet.finishedBlocks, biff::kRow, RowRecord(static_cast<uint16_t>(first + r)));
        for (const std::string& c : sheet.open)
            sheet.finishedBlocks.append(c);
        sheet.open.clear();
    }
}

std::string CXlsLogBook::BuildFile() const {
    return BuildCompoundFile(u"Workbook", BuildStream());
}

std::string CXlsLogBook::BuildStream() const {
    std::size_t size = 4096;
    for (const Sheet& s : m_sheets)
        size += s.finishedBlocks.size() + s.open.size() * 160;
    std::string out;
    out.reserve(size + m_strings.UniqueCount() * 40);
    std::vector<std::size_t> offsetFields;
    AppendGlobals(out, offsetFields);
    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        SetU32(out, offsetFields[i], static_cast<uint32_t>(out.size()));
        AppendSheet(out, i);
    }
    return out;
}

void CXlsLogBook::AppendGlobals(std::string& out, std::vector<std::size_t>& sheetOffsetFields) const {
    const uint16_t sheets = static_cast<uint16_t>(m_sheets.size());
    AppendBiffRecord(out, biff::kBof, Bof(biff::kGlobalsSubstream));
    AppendBiffRecord(out, biff::kCodePage, U16(1200)); // texts are UTF-16

    std::string window;
    for (int v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258})
        PutU16(window, static_cast<uint16_t>(v));
    AppendBiffRecord(out, biff::kWindow1, window);

    // Four fonts: index 4 does not exist in this format, so the usual set is four copies.
    for (int i = 0; i < 4; ++i)
        AppendBiffRecord(out, biff::kFont, Font());
    for (int i = 0; i < 15; ++i)
        AppendBiffRecord(out, biff::kXf, Xf(true));
    AppendBiffRecord(out, biff::kXf, Xf(false));
    std::string style;
    PutU16(style, 0x8000); // built-in style on XF 0
    PutU8(style, 0);       // "Normal"
    PutU8(style, 0xFF);
    AppendBiffRecord(out, biff::kStyle, style);

    for (uint16_t i = 0; i < sheets; ++i) {
        std::string d;
        sheetOffsetFields.push_back(out.size() + 4);
        PutU32(d, 0); // stream position of the sheet, filled in when it is laid out
        PutU8(d, 0);  // visible
        PutU8(d, 0);  // worksheet
        d.append(ShortAscii(SheetName(i)));
        AppendBiffRecord(out, biff::kBoundSheet, d);
    }

    // References to this workbook's own sheets, used by the defined names.
    std::string supBook;
    PutU16(supBook, sheets);
    PutU16(supBook, 0x0401);
    AppendBiffRecord(out, biff::kSupBook, supBook);
    std::string externSheet;
    PutU16(externSheet, sheets);
    for (uint16_t i = 0; i < sheets; ++i) {
        PutU16(externSheet, 0);
        PutU16(externSheet, i);
        PutU16(externSheet, i);
    }
    AppendBiffRecord(out, biff::kExternSheet, externSheet);

    AppendBiffRecord(out, biff::kName, Name(0, 0, "LOG", HeaderArea(0)));
    // The filter range of each sheet is its hidden built-in "_FilterDatabase" name (code 0x0D).
    for (uint16_t i = 0; i < sheets; ++i)
        AppendBiffRecord(out, biff::kName, Name(0x0021, static_cast<uint16_t>(i + 1), "\x0D", HeaderArea(i)));

    m_strings.AppendRecords(out);
    AppendBiffRecord(out, biff::kEof, std::string());
}

void CXlsLogBook::AppendSheet(std::string& out, std::size_t index) const {
    const Sheet& sheet = m_sheets[index];
    AppendBiffRecord(out, biff::kBof, Bof(biff::kWorksheetSubstream));
    AppendBiffRecord(out, biff::kWsBool, U16(0x04C1));
    AppendBiffRecord(out, biff::kDefColWidth, U16(8));
    for (uint16_t col = 0; col < kLogColumnCount; ++col) {
        std::string d;
        PutU16(d, col);
        PutU16(d, col);
        PutU16(d, static_cast<uint16_t>(kColumnWidths[col] * 256));
        PutU16(d, kCellXf);
        PutU16(d, 0);
        PutU16(d, 0);
        AppendBiffRecord(out, biff::kColInfo, d);
    }
    AppendBiffRecord(out, biff::kAutoFilterInfo, U16(static_cast<uint16_t>(kLogColumnCount)));

    std::string dimensions;
    PutU32(dimensions, 0);
    PutU32(dimensions, sheet.rows);
    PutU16(dimensions, 0);
    PutU16(dimensions, static_cast<uint16_t>(kLogColumnCount));
    PutU16(dimensions, 0);
    AppendBiffRecord(out, biff::kDimensions, dimensions);

    out.append(sheet.finishedBlocks);
    const uint32_t first = sheet.rows - static_cast<uint32_t>(sheet.open.size());
    for (std::size_t r = 0; r < sheet.open.size(); ++r)
        AppendBiffRecord(out, biff::kRow, RowRecord(static_cast<uint16_t>(first + r)));
    for (const std::string& c : sheet.open)
        out.append(c);

    std::string window;
    PutU16(window, index == 0 ? 0x06B6 : 0x00B6); // grid, headers, zeros, outline; first sheet active
    PutU16(window, 0);
    PutU16(window, 0);
    PutU16(window, 0x40); // automatic grid colour
    PutU16(window, 0);
    PutU16(window, 0);
    PutU16(window, 0);
    PutU32(window, 0);
    AppendBiffRecord(out, biff::kWindow2, window);
    AppendBiffRecord(out, biff::kEof, std::string());
}

} // namespace talvo
