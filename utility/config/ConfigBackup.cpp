/*
 * Writes and reads the whole-configuration file through CProfileFile sections. A head section
 * holds format, firmware, MAC and save time; a RECORD section holds every block in hex plus a
 * CRC-32 of the whole record; a SUMMARY section comes from DescribeRecord. Parsing rebuilds the
 * record by joining the blocks in RecordBlock order, and accepts it only when every block has its
 * layout size, the total is the record size and the checksum matches. PlanImport and PlanWrites
 * turn a read file into a target record and whole-block writes. SaveAutomaticBackup picks a file
 * name that does not yet exist.
 */
#include "utility/config/ConfigBackup.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "common/AtomicFile.h"
#include "common/FileRead.h"
#include "common/ProfileFile.h"
#include "common/StartupUtils.h"

namespace talvo {

namespace {
constexpr const char* kHeadSection = "TALVOSET_SETTINGS";
constexpr const char* kRecordSection = "RECORD";
constexpr const char* kSummarySection = "SUMMARY";
constexpr int kFormat = 1;

// This is the common reflected CRC-32: polynomial 0xEDB88320, started at all ones and inverted at
// the end.
uint32_t Crc32(const uint8_t* bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Odd length fails before out is touched. A bad digit fails with out partly filled, and an empty
// text succeeds with an empty out; callers catch both through their size checks.
bool Unhex(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

std::string MacText(const MacAddress& mac, const char* separator) {
    std::string out;
    char piece[4];
    for (size_t i = 0; i < mac.size(); ++i) {
        std::snprintf(piece, sizeof(piece), "%.2X", mac[i]);
        if (i) out += separator;
        out += piece;
    }
    return out;
}

MacAddress MacOf(const SettingsRecord& record) {
    SettingsRecord copy = record;
    return CNetworkFields(copy).Mac();
}

// The 32-byte buffer holds either format used here: 19 characters with separators, 15 without.
std::string TimeText(std::time_t now, const char* format) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), format, &local);
    return text;
}
} // namespace

std::string BackupText(const SettingsRecord& record, const ControllerInfo& info, std::time_t now) {
    CProfileFile file;
    file.Parse("; Talvoset: the whole settings of one controller.\n"
               "; Import applies the RECORD section; the SUMMARY is for reading only.\n");
    file.SetInt(kHeadSection, "FORMAT", kFormat);
    file.SetString(kHeadSection, "FIRMWARE", info.FirmwareText());
    std::vector<uint8_t> firmware(info.Bytes().begin() + ControllerInfo::kFirmware,
                                  info.Bytes().begin() + ControllerInfo::kFirmware + ControllerInfo::kFirmwareSize);
    file.SetString(kHeadSection, "FIRMWARE_BYTES", Hex(firmware));
    file.SetString(kHeadSection, "MAC", MacText(MacOf(record), "-"));
    file.SetString(kHeadSection, "SAVED", TimeText(now, "%Y-%m-%d %H:%M:%S"));
    // Each block is written whole from offset 0 in RecordBlock order. ParseBackupText joins them
    // back in the same order and checks the CRC over the result.
    for (int i = 0; i < kRecordBlockCount; ++i) {
        const BlockLayout& layout = GetBlockLayout(static_cast<RecordBlock>(i));
        file.SetString(kRecordSection, layout.name, Hex(record.Slice(layout.block, 0, layout.size)));
    }
    char crc[12];
    // The checksum is always eight upper-case hex digits; the reader compares against the same
    // format.
    std::snprintf(crc, sizeof(crc), "%.8X", Crc32(record.Bytes().data(), record.Bytes().size()));
    file.SetString(kRecordSection, "CHECK", crc);
    for (const FieldValue& field : DescribeRecord(record)) {
        // A value the file format cannot hold on one line is left out of the summary only.
        std::string text = field.text;
        // Line breaks become spaces so each summary value stays on one line.
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        file.SetString(kSummarySection, field.id, text);
    }
    return file.Serialize();
}

bool WriteBackupFile(const std::string& path, const SettingsRecord& record, const ControllerInfo& info,
                     std::time_t now) {
    return WriteFileAtomically(path, BackupText(record, info, now));
}

BackupReadResult ParseBackupText(const std::string& text, BackupFile& out) {
    CProfileFile file;
    file.Parse(text);
    // A missing FORMAT reads as 0, so a file without it is also Foreign.
    if (!file.HasSection(kHeadSection) || !file.HasSection(kRecordSection)) return BackupReadResult::Foreign;
    if (file.GetInt(kHeadSection, "FORMAT", 0) != kFormat) return BackupReadResult::Foreign;
    BackupFile read;
    std::vector<uint8_t> all;
    for (int i = 0; i < kRecordBlockCount; ++i) {
        const BlockLayout& layout = GetBlockLayout(static_cast<RecordBlock>(i));
        std::vector<uint8_t> bytes;
        // A block with odd length, a non-hex digit or a size other than its layout size makes the
        // file Damaged.
        if (!Unhex(file.GetString(kRecordSection, layout.name), bytes) || bytes.size() != layout.size)
            return BackupReadResult::Damaged;
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    char crc[12];
    std::snprintf(crc, sizeof(crc), "%.8X", Crc32(all.data(), all.size()));
    std::string check = file.GetString(kRecordSection, "CHECK");
    // Checking HexValue(check[0]) only screens the first character; the loop below compares all
    // eight.
    if (all.size() != SettingsRecord::kSize || check.size() != 8 || HexValue(check[0]) < 0)
        return BackupReadResult::Damaged;
    // The stored digits are upper-cased before comparison, so "00ab12cd" matches a computed
    // "00AB12CD".
    for (size_t i = 0; i < 8; ++i)
        if (std::toupper(static_cast<unsigned char>(check[i])) != crc[i]) return BackupReadResult::Damaged;
    // The record is taken only after the checksum passed, and out is assigned only on Ok, so every
    // failure leaves out as it was.
    read.record.Assign(all.data());
    std::vector<uint8_t> firmware;
    // Firmware bytes are optional: missing or not exactly four bytes leaves them zero without
    // failing the read.
    if (Unhex(file.GetString(kHeadSection, "FIRMWARE_BYTES"), firmware) && firmware.size() == 4)
        std::copy(firmware.begin(), firmware.end(), read.firmware.begin());
    read.savedAt = file.GetString(kHeadSection, "SAVED");
    out = read;
    return BackupReadResult::Ok;
}

BackupReadResult ReadBackupFile(const std::string& path, BackupFile& out) {
    std::string bytes;
    if (!ReadRegularFile(path, bytes, CProfileFile::kMaxFileSize)) return BackupReadResult::Unreadable;
    return ParseBackupText(bytes, out);
}

const char* BackupReadMessageKey(BackupReadResult result) {
    switch (result) {
    case BackupReadResult::Ok:
        return "";
    case BackupReadResult::Unreadable:
        return "IDS_MSG_SETTINGS_UNREADABLE";
    case BackupReadResult::Foreign:
        return "IDS_MSG_SETTINGS_FOREIGN";
    case BackupReadResult::Damaged:
        return "IDS_MSG_SETTINGS_DAMAGED";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

ImportPlan PlanImport(const SettingsRecord& current, const ControllerInfo& info, const BackupFile& file, bool copyIp) {
    ImportPlan plan;
    plan.target = file.record;
    const MacAddress here = MacOf(current);
    // When the MACs differ, the target keeps this controller's MAC. Unless copyIp is set, it also
    // keeps this controller's IP, the 4 bytes at kIp in NETWORK.
    plan.otherController = MacOf(file.record) != here;
    if (plan.otherController) {
        CNetworkFields target(plan.target);
        target.SetMac(here);
        if (!copyIp) {
            SettingsRecord copy = current;
            plan.target.Store(RecordBlock::NETWORK, CNetworkFields::kIp,
                              copy.Slice(RecordBlock::NETWORK, CNetworkFields::kIp, 4));
            plan.ipKept = true;
        }
    }
    // Any of the four firmware numbers differing sets the flag; it does not stop the import.
    for (size_t i = 0; i < 4; ++i)
        if (file.firmware[i] != info.FirmwareNumber(i)) plan.firmwareDiffers = true;
    // Compared after the MAC and IP adjustments, so the operator confirms exactly what will be
    // written.
    plan.changes = CompareRecords(current, plan.target);
    // NETWORK goes last: over the network link a new address may end the conversation.
    for (RecordBlock block : {RecordBlock::PAD, RecordBlock::PWRMACRO, RecordBlock::MOTOR, RecordBlock::PROJECTOR,
                              RecordBlock::WEBMAN, RecordBlock::NETWORK}) {
        const BlockLayout& layout = GetBlockLayout(block);
        // Only blocks whose bytes differ are listed, in the fixed order above.
        if (current.Slice(block, 0, layout.size) != plan.target.Slice(block, 0, layout.size))
            plan.blocks.push_back(block);
    }
    return plan;
}

std::vector<RecordChange> PlanWrites(const ImportPlan& plan) {
    std::vector<RecordChange> writes;
    for (RecordBlock block : plan.blocks) {
        // Each write is the whole block from offset 0; distance and timeout keep their
        // RecordChange defaults.
        RecordChange change;
        change.block = block;
        change.bytes = plan.target.Slice(block, 0, GetBlockLayout(block).size);
        change.changed = true;
        writes.push_back(change);
    }
    return writes;
}

std::string SaveAutomaticBackup(const std::string& folder, const SettingsRecord& record, const ControllerInfo& info,
                                std::time_t now) {
    // An empty folder, or one that cannot be created, gives an empty path.
    if (folder.empty() || !CreateDirectoryPath(folder)) return std::string();
    std::string base = folder;
    if (base.back() != '/') base += '/';
    // The MAC is written without separators as 12 hex digits, followed by the local time of now.
    base += MacText(MacOf(record), "") + "_" + TimeText(now, "%Y%m%d-%H%M%S");
    std::string path = base + ".ini";
    struct stat st;
    // If base.ini exists, base_2.ini is tried, then base_3.ini and so on. When base_999.ini is
    // also taken, an empty path is returned.
    for (int n = 2; ::stat(path.c_str(), &st) == 0; ++n) {
        if (n > 999) return std::string();
        path = base + "_" + std::to_string(n) + ".ini";
    }
    // The path is returned only when the atomic write succeeded.
    return WriteBackupFile(path, record, info, now) ? path : std::string();
}

} // namespace talvo
