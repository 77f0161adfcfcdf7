#include "manager/log/XlsLogReader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "common/Utf.h"
#include "manager/log/BiffRecord.h"
#include "manager/log/CompoundFile.h"
#include "manager/log/XlsLogBook.h"

namespace talvo {
namespace {

constexpr uint16_t kRString = 0x00D6;
// The texts of a log workbook's cells take at most this many bytes for every byte of its stream.
// A row of eight short texts costs over a hundred bytes of cell records, so real day files stay
// far below it.
constexpr std::size_t kMaxTextPerStreamByte = 64;

struct Record {
    uint16_t id = 0;
    std::string_view data;
};

// Walks the records of a stream from a position; every length is checked against the stream.
class CRecordCursor {
public:
    CRecordCursor(const std::string& stream, std::size_t pos) : m_stream(stream), m_pos(pos) {}
    bool Next(Record& r) {
        if (m_pos + 4 > m_stream.size()) return false;
        uint16_t length = GetU16(m_stream, m_pos + 2);
        if (m_pos + 4 + length > m_stream.size()) return false;
        r.id = GetU16(m_stream, m_pos);
        r.data = std::string_view(m_stream).substr(m_pos + 4, length);
        m_pos += 4 + length;
        return true;
    }
    bool PeekIs(uint16_t id) const { return m_pos + 4 <= m_stream.size() && GetU16(m_stream, m_pos) == id; }
    std::size_t Position() const { return m_pos; }

private:
    const std::string& m_stream;
    std::size_t m_pos;
};

uint16_t U16At(std::string_view d, std::size_t pos) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[pos]) | (static_cast<uint8_t>(d[pos + 1]) << 8));
}
uint32_t U32At(std::string_view d, std::size_t pos) {
    return U16At(d, pos) | (uint32_t(U16At(d, pos + 2)) << 16);
}

// Reads texts that may run on from one record piece into the next; character data carries a
// fresh option byte at the start of each continuation.
class CPieceReader {
public:
    explicit CPieceReader(std::vector<std::string_view> pieces) : m_pieces(std::move(pieces)) {}

    bool Bytes(std::size_t n, std::string* out) {
        while (n > 0) {
            if (!Advance()) return false;
            std::size_t take = std::min(n, m_pieces[m_piece].size() - m_pos);
            if (out) out->append(m_pieces[m_piece].substr(m_pos, take));
            m_pos += take;
            n -= take;
        }
        return true;
    }
    bool U8(uint8_t& v) {
        std::string b;
        if (!Bytes(1, &b)) return false;
        v = static_cast<uint8_t>(b[0]);
        return true;
    }
    bool U16(uint16_t& v) {
        std::string b;
        if (!Bytes(2, &b)) return false;
        v = U16At(b, 0);
        return true;
    }
    bool U32(uint32_t& v) {
        std::string b;
        if (!Bytes(4, &b)) return false;
        v = U32At(b, 0);
        return true;
    }
    // A unicode text of count characters, with the width given by its option byte.
    bool Chars(std::size_t count, bool wide, std::u16string& text) {
        while (count > 0) {
            if (m_pos == m_pieces[m_piece].size()) {
                if (++m_piece >= m_pieces.size()) return false;
                m_pos = 0;
                uint8_t option = 0;
                if (!U8(option)) return false;
                wide = (option & 1) != 0;
            }
            std::string_view piece = m_pieces[m_piece];
            std::size_t unit = wide ? 2 : 1;
            std::size_t take = std::min(count, (piece.size() - m_pos) / unit);
            if (take == 0) return false;
            for (std::size_t i = 0; i < take; ++i)
                text.push_back(wide ? static_cast<char16_t>(U16At(piece, m_pos + 2 * i))
                                    : static_cast<char16_t>(static_cast<uint8_t>(piece[m_pos + i])));
            m_pos += take * unit;
            count -= take;
        }
        return true;
    }
    // A full unicode string: count, options, optional run and extension sizes, characters, extras.
    bool String(bool sixteenBitCount, std::string& utf8) {
        uint16_t count = 0;
        uint8_t options = 0;
        if (sixteenBitCount) {
            if (!U16(count)) return false;
        } else {
            uint8_t c = 0;
            if (!U8(c)) return false;
            count = c;
        }
        if (!U8(options)) return false;
        uint16_t runs = 0;
        uint32_t extension = 0;
        if ((options & 0x08) && !U16(runs)) return false;
        if ((options & 0x04) && !U32(extension)) return false;
        std::u16string text;
        if (!Chars(count, (options & 1) != 0, text)) return false;
        if (!Bytes(std::size_t(runs) * 4, nullptr) || !Bytes(extension, nullptr)) return false;
        utf8 = Utf16ToUtf8(text);
        return true;
    }

private:
    bool Advance() {
        while (m_piece < m_pieces.size() && m_pos == m_pieces[m_piece].size()) {
            ++m_piece;
            m_pos = 0;
        }
        return m_piece < m_pieces.size();
    }
    std::vector<std::string_view> m_pieces;
    std::size_t m_piece = 0, m_pos = 0;
};

bool ParseSst(const std::vector<std::string_view>& pieces, std::vector<std::string>& strings) {
    CPieceReader reader(pieces);
    uint32_t total = 0, unique = 0;
    if (!reader.U32(total) || !reader.U32(unique)) return false;
    // Every string takes at least three bytes (count and options): a count beyond that is
    // not believed when making room.
    std::size_t bytes = 0;
    for (std::string_view piece : pieces)
        bytes += piece.size();
    strings.reserve(std::min<std::size_t>(unique, bytes / 3));
    for (uint32_t i = 0; i < unique; ++i) {
        std::string s;
        if (!reader.String(true, s)) return false;
        strings.push_back(std::move(s));
    }
    return true;
}

struct SheetEntry {
    uint32_t offset;
    uint8_t type;
};

bool IsBof(const Record& r, uint16_t substream) {
    return r.id == biff::kBof && r.data.size() >= 4 && U16At(r.data, 0) == biff::kBiff8Version &&
           U16At(r.data, 2) == substream;
}

// Reads the sheet at offset; end is where its last record ends. textBudget is what the texts
// of its cells may still take (bytes); a sheet whose cells ask for more is refused.
bool ReadSheet(const std::string& stream, uint32_t offset, const std::vector<std::string>& strings,
               std::map<uint16_t, LogRow>& cells, std::size_t& end, std::size_t& textBudget) {
    CRecordCursor cursor(stream, offset);
    Record r;
    if (!cursor.Next(r) || !IsBof(r, biff::kWorksheetSubstream)) return false;
    while (cursor.Next(r)) {
        if (r.id == biff::kEof) {
            end = cursor.Position();
            return true;
        }
        if (r.id != biff::kLabelSst && r.id != biff::kLabel && r.id != kRString) continue;
        if (r.data.size() < 8) return false;
        uint16_t row = U16At(r.data, 0), col = U16At(r.data, 2);
        std::string text;
        if (r.id == biff::kLabelSst) {
            if (r.data.size() < 10) return false;
            uint32_t index = U32At(r.data, 6);
            if (index >= strings.size()) return false;
            text = strings[index];
        } else {
            CPieceReader reader({r.data.substr(6)});
            if (!reader.String(true, text)) return false;
        }
        if (text.size() > textBudget) return false;
        textBudget -= text.size();
        if (col < kLogColumnCount) cells[row][col] = std::move(text);
    }
    return false; // no end of the sheet
}

} // namespace

bool ReadLogWorkbook(const std::string& file, std::vector<LogRow>& rows) {
    std::string stream;
    if (!ReadCompoundStream(file, u"Workbook", stream)) return false;

    CRecordCursor cursor(stream, 0);
    Record r;
    if (!cursor.Next(r) || !IsBof(r, biff::kGlobalsSubstream)) return false;
    std::vector<SheetEntry> sheets;
    std::vector<std::string> strings;
    bool ended = false;
    while (!ended && cursor.Next(r)) {
        if (r.id == biff::kEof) {
            ended = true;
        } else if (r.id == biff::kBoundSheet && r.data.size() >= 6) {
            sheets.push_back({U32At(r.data, 0), static_cast<uint8_t>(r.data[5])});
        } else if (r.id == biff::kSst) {
            std::vector<std::string_view> pieces{r.data};
            while (cursor.PeekIs(biff::kContinue) && cursor.Next(r))
                pieces.push_back(r.data);
            if (!ParseSst(pieces, strings)) return false;
        }
    }
    if (!ended || sheets.empty()) return false;

    // Sheets follow the globals and each other without overlapping, so that no cell record is
    // read twice: a file of many sheet entries over the same records would otherwise give
    // rows by the billion. The cells' texts together stay within a bound no log workbook
    // comes near, as a shared string may be referenced by any number of cells.
    std::size_t sheetsFrom = cursor.Position();
    std::size_t textBudget = kMaxTextPerStreamByte * stream.size();
    std::vector<LogRow> found;
    for (const SheetEntry& sheet : sheets) {
        if (sheet.type != 0) return false; // charts and macro sheets are never ours
        if (sheet.offset < sheetsFrom) return false;
        std::map<uint16_t, LogRow> cells;
        if (!ReadSheet(stream, sheet.offset, strings, cells, sheetsFrom, textBudget)) return false;
        auto header = cells.find(0);
        if (header == cells.end() || header->second != LogHeaderRow()) return false;
        for (auto it = std::next(header); it != cells.end(); ++it)
            found.push_back(std::move(it->second));
    }
    rows = std::move(found);
    return true;
}

bool ReadAppendableLogWorkbook(const std::string& file, std::vector<LogRow>& rows) {
    std::vector<LogRow> found;
    if (!ReadLogWorkbook(file, found)) return false;
    CXlsLogBook book;
    for (const LogRow& row : found)
        book.AddRow(row);
    if (book.BuildFile() != file) return false;
    rows = std::move(found);
    return true;
}

} // namespace talvo
