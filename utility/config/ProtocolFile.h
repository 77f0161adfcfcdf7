#pragma once
// The projector protocol file: an INI file whose section PROJECTOR holds the RS-232 line
// settings (SERIAL_INFO = "rate,data bits,stop bits,parity") and the eight command texts.
// The file carries what the RS-232 sub-page shows: box selections and texts, not record bytes.
#include <array>
#include <string>

namespace talvo {

inline constexpr int kNoItem = -1; // a box without selection

// Items of the four line-setting boxes, value = position.
inline constexpr std::array<const char*, 2> kDataBitItems = {"8", "9"};
inline constexpr std::array<const char*, 4> kStopBitItems = {"1", "0.5", "2", "1.5"};
inline constexpr std::array<const char*, 3> kParityItems = {"NONE", "EVEN", "ODD"};
inline constexpr std::array<const char*, 4> kSendCountItems = {"1", "2", "3", "4"};
inline constexpr std::array<const char*, 10> kIntervalItems = {"0.5", "1.0", "1.5", "2.0", "2.5",
                                                               "3.0", "3.5", "4.0", "4.5", "5.0"};
inline constexpr int kParityNone = 0, kParityEven = 1, kParityOdd = 2;

struct LineSelection {
    int baud = kNoItem;     // index into the baud table
    int dataBits = kNoItem; // 0: 8, 1: 9
    int stopBits = kNoItem; // index into kStopBitItems
    int parity = kNoItem;   // index into kParityItems

    bool operator==(const LineSelection&) const = default;
};

struct ProtocolFileContent {
    LineSelection line;
    std::array<std::string, 8> commands; // texts in row order (power on ... picture show)
};

inline constexpr const char* kProtocolSection = "PROJECTOR";
inline constexpr const char* kSerialInfoKey = "SERIAL_INFO";
inline constexpr const char* kDefaultSerialInfo = "9600,8,1,0";
inline constexpr size_t kMaxCommandTextLength = 1023; // UTF-16 code units per command value

// Keys of the eight rows. Rows 3-6 are read under INPUT_01..04 and, when a file has only
// those, under INPUT_IN1..4; both are written, so files travel both ways between tools.
const char* CommandKey(int row);
const char* AlternateCommandKey(int row); // nullptr for rows without one

// The SERIAL_INFO text of the selection ("%ld,%d,%s,%d"; parity numbered NONE 0, ODD 1,
// EVEN 2). A box without selection contributes the field of "9600,8,1,0".
std::string SerialInfoText(const LineSelection& line);
// Applies a SERIAL_INFO text to the selection: fewer than four fields clear all four boxes;
// a rate, count or stop-bit text that matches no item leaves that box as it was.
LineSelection ApplySerialInfo(const std::string& serialInfo, LineSelection line);

// Writes the file (replacing it); false when it could not be written.
bool WriteProtocolFile(const std::string& path, const ProtocolFileContent& content);
// Reads the file into content, starting from the given selection. A missing section or key
// reads as its default ("9600,8,1,0", empty commands). False when the file cannot be read.
bool ReadProtocolFile(const std::string& path, ProtocolFileContent& content);

// What an import finds in a file: whether it is a protocol file at all, and which of the
// eight commands it holds (a key present with an empty value empties that command).
enum class ProtocolRead { Ok, Unreadable, NoSection };
struct ProtocolFileRead {
    ProtocolRead result = ProtocolRead::Unreadable;
    ProtocolFileContent content;
    std::array<bool, 8> present{};
};
ProtocolFileRead ReadProtocolFileForImport(const std::string& path, const LineSelection& line);
// The projector name a file gives: its name without folder and extension, at most 19 bytes.
std::string ProjectorNameFromPath(const std::string& path);

} // namespace talvo
