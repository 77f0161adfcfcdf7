/*
 * Converts between the RS-232 sub-page's selections and texts and an INI protocol file, read and
 * written through CProfileFile. SerialInfoText and ApplySerialInfo translate the line selections
 * to and from the SERIAL_INFO value. The command texts go under kKeys, and rows 2-5 also go under
 * kAlternateKeys. WriteProtocolFile updates the PROJECTOR section of a file.
 * ReadProtocolFileForImport reports whether the file loaded, whether it has the section and which
 * command keys it holds, and ReadProtocolFile wraps it for callers that need only the content.
 */
#include "utility/config/ProtocolFile.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/AsciiText.h"
#include "common/ProfileFile.h"
#include "common/Utf.h"
#include "utility/config/ProjectorFields.h"

namespace talvo {

namespace {
// Main keys in row order. Alternate keys exist only for the four input rows, and nullptr marks the
// rows without one.
constexpr const char* kKeys[8] = {"POWER_ON", "POWER_OFF", "INPUT_01",  "INPUT_02",
                                  "INPUT_03", "INPUT_04",  "VIDEO_CUT", "VIDEO_SHOW"};
constexpr const char* kAlternateKeys[8] = {nullptr,     nullptr,     "INPUT_IN1", "INPUT_IN2",
                                           "INPUT_IN3", "INPUT_IN4", nullptr,     nullptr};

// Leading decimal digits with an optional sign, as the platform reads a number; 0 without.
long LeadingNumber(std::string_view text) {
    // The copy supplies the terminating NUL that a string_view lacks. For example, "9600 baud"
    // gives 9600 and "fast" gives 0.
    std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 10);
}

// Always yields at least one field, and empty fields are kept. "9600,,1" gives three fields with
// an empty middle one, and a trailing separator adds an empty last field.
std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        std::string_view field(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        fields.emplace_back(TrimBlanks(field));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

// A command's text as the file can carry it: a value is one line without NUL, so a line break or
// NUL that reached the text (a lone carriage return inside a line of another tool's file) becomes
// U+FFFD. Its token stays one token of the same length, so the command's bytes do not change,
// and the text exports again.
std::string CutCommandText(const std::string& text) {
    std::string carried;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            carried += "\xEF\xBF\xBD";
        else
            carried += c;
    }
    // Each replaced byte becomes three, and the result is then cut to 1023 UTF-16 code units.
    return CutToUtf16Units(carried, kMaxCommandTextLength);
}
} // namespace

// Gives "" for rows out of range.
const char* CommandKey(int row) {
    return row >= 0 && row < 8 ? kKeys[row] : "";
}

const char* AlternateCommandKey(int row) {
    return row >= 0 && row < 8 ? kAlternateKeys[row] : nullptr;
}

std::string SerialInfoText(const LineSelection& line) {
    // Each box without a valid selection falls back to its part of "9600,8,1,0".
    long rate = 9600;
    if (line.baud >= 0 && line.baud < static_cast<int>(CProjectorFields::kBaudTable.size()))
        rate = static_cast<long>(CProjectorFields::kBaudTable[static_cast<size_t>(line.baud)]);
    int dataBits = line.dataBits == 1 ? 9 : 8;
    const char* stop = line.stopBits >= 0 && line.stopBits < static_cast<int>(kStopBitItems.size())
                           ? kStopBitItems[static_cast<size_t>(line.stopBits)]
                           : "1";
    // File parity numbers differ from item positions: item EVEN (1) is written as 2 and ODD (2) as
    // 1. For example, baud item 4, data bits 0, stop bits 2 and parity EVEN give "9600,8,2,2".
    int parity = line.parity == kParityOdd ? 1 : line.parity == kParityEven ? 2 : 0;
    return std::to_string(rate) + "," + std::to_string(dataBits) + "," + stop + "," + std::to_string(parity);
}

LineSelection ApplySerialInfo(const std::string& serialInfo, LineSelection line) {
    std::vector<std::string> fields = SplitTrimmed(serialInfo, ',');
    // Fewer than four fields clears all four boxes, even those the text could have set.
    if (fields.size() < 4) return LineSelection{};
    long rate = LeadingNumber(fields[0]);
    // A rate must match a table entry exactly, so "9601" leaves the baud box as it was.
    for (size_t i = 0; i < CProjectorFields::kBaudTable.size(); ++i)
        if (static_cast<long>(CProjectorFields::kBaudTable[i]) == rate) line.baud = static_cast<int>(i);
    long bits = LeadingNumber(fields[1]);
    if (bits == 8) line.dataBits = 0;
    if (bits == 9) line.dataBits = 1;
    // Stop bits are compared as text, so "1.0" matches no item and leaves the box as it was.
    for (size_t i = 0; i < kStopBitItems.size(); ++i)
        if (fields[2] == kStopBitItems[i]) line.stopBits = static_cast<int>(i);
    long parity = LeadingNumber(fields[3]);
    // Parity is always set: 1 is ODD, 2 is EVEN, and any other number, or text without a number,
    // is NONE.
    line.parity = parity == 1 ? kParityOdd : parity == 2 ? kParityEven : kParityNone;
    return line;
}

bool WriteProtocolFile(const std::string& path, const ProtocolFileContent& content) {
    // Like the platform's profile writer, other sections and keys of an existing file stay.
    CProfileFile file;
    // The result of Load is not checked here.
    file.Load(path);
    // Putting "&& ok" after each call sets every key even after an earlier failure, and Save runs
    // only when all of them succeeded.
    bool ok = file.SetString(kProtocolSection, kSerialInfoKey, SerialInfoText(content.line));
    for (int row = 0; row < 8; ++row) {
        std::string text = CutCommandText(content.commands[static_cast<size_t>(row)]);
        ok = file.SetString(kProtocolSection, kKeys[row], text) && ok;
        if (kAlternateKeys[row]) ok = file.SetString(kProtocolSection, kAlternateKeys[row], text) && ok;
    }
    return ok && file.Save(path);
}

ProtocolFileRead ReadProtocolFileForImport(const std::string& path, const LineSelection& line) {
    ProtocolFileRead read;
    CProfileFile file;
    // A file that cannot be loaded returns Unreadable with empty commands and no row present.
    if (!file.Load(path)) return read;
    read.result = file.HasSection(kProtocolSection) ? ProtocolRead::Ok : ProtocolRead::NoSection;
    read.content.line = ApplySerialInfo(file.GetString(kProtocolSection, kSerialInfoKey, kDefaultSerialInfo), line);
    for (int row = 0; row < 8; ++row) {
        std::string text;
        bool present = file.GetString(kProtocolSection, kKeys[row], text);
        // The alternate key is read only when the main key is missing, and a main key with an
        // empty value counts as present.
        if (!present && kAlternateKeys[row]) present = file.GetString(kProtocolSection, kAlternateKeys[row], text);
        read.content.commands[static_cast<size_t>(row)] = CutCommandText(text);
        read.present[static_cast<size_t>(row)] = present;
    }
    return read;
}

bool ReadProtocolFile(const std::string& path, ProtocolFileContent& content) {
    ProtocolFileRead read = ReadProtocolFileForImport(path, content.line);
    if (read.result == ProtocolRead::Unreadable) return false;
    content = read.content;
    return true;
}

std::string ProjectorNameFromPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // Only '/' is taken as a folder separator. "/data/Room 1.ini" gives "Room 1", and only the
    // last extension is removed, so "a.b.ini" gives "a.b".
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    name = CutToUtf16Units(name, CProjectorFields::kNameWidth - 1);
    // The record holds 19 bytes; SettingsRecord::TextField cuts on a character boundary.
    std::vector<uint8_t> field = SettingsRecord::TextField(name, CProjectorFields::kNameWidth);
    // The name ends at the first NUL of the field.
    return std::string(reinterpret_cast<const char*>(field.data()));
}

} // namespace talvo
