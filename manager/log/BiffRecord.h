/*
 * Holds the BIFF8 record ids and the version and substream codes. AppendBiffRecord frames a record
 * as a little-endian id, then a 16-bit data length, then the data. The writer and the reader both
 * use these names for the same numbers.
 */
#pragma once
// BIFF8 record framing shared by the workbook writer and reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "manager/log/LittleEndian.h"

namespace talvo {

// The most data bytes one BIFF8 record may hold; longer content goes on in kContinue records.
constexpr std::size_t kBiffMaxRecordData = 8224;

namespace biff {
constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kWindow1 = 0x003D;
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kXf = 0x00E0;
constexpr uint16_t kStyle = 0x0293;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kSupBook = 0x01AE;
constexpr uint16_t kExternSheet = 0x0017;
constexpr uint16_t kName = 0x0018;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kExtSst = 0x00FF;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kWsBool = 0x0081;
constexpr uint16_t kDefColWidth = 0x0055;
constexpr uint16_t kColInfo = 0x007D;
constexpr uint16_t kAutoFilterInfo = 0x009D;
constexpr uint16_t kDimensions = 0x0200;
constexpr uint16_t kRow = 0x0208;
constexpr uint16_t kLabelSst = 0x00FD;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kWindow2 = 0x023E;
constexpr uint16_t kBiff8Version = 0x0600;
constexpr uint16_t kGlobalsSubstream = 0x0005;
constexpr uint16_t kWorksheetSubstream = 0x0010;
} // namespace biff

// Appends one record: id, data length, data (the caller keeps data within kBiffMaxRecordData).
inline void AppendBiffRecord(std::string& out, uint16_t id, const std::string& data) {
    PutU16(out, id);
    // The cast keeps only 16 bits, so data past 65535 bytes would get a wrong length; the 8224
    // limit keeps it well inside.
    PutU16(out, static_cast<uint16_t>(data.size()));
    out.append(data);
}

} // namespace talvo
