/*
 * Answers DUNVEL request frames. HandleFrame dispatches on the command byte, builds the reply with
 * the command plus the reply offset, then applies the silence and corruption faults to it. The
 * record, status, firmware, write log and counters are shared by both ports and by test code, so
 * every public entry takes the one mutex. The private reply builders rely on the caller already
 * holding it. The factory copy of the record is taken at construction and is restored by a factory
 * reset.
 */
#include "sim/dunvel/SimController.h"

#include <fstream>
#include <iterator>

#include "sim/dunvel/DefaultRecord.h"
#include "utility/link/DunvelFrame.h"

namespace talvo::sim {

namespace {
std::vector<uint8_t> Reply(uint8_t command, const std::vector<uint8_t>& data) {
    return BuildFrame(static_cast<uint8_t>(command + kReplyOffset), data.data(), data.size());
}
} // namespace

CSimController::CSimController()
    : m_record(DefaultSettingsRecord()), m_factoryRecord(m_record), m_firmware(DefaultFirmwareVersion()),
      m_addresses(DefaultCurrentAddresses()) {}

void CSimController::SetRecord(const SettingsRecord& record) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record = record;
}

bool CSimController::LoadRecordFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened fails the stream check. A file of any size other than
    // SettingsRecord::kSize fails the size check.
    if (!in.eof() && in.fail()) return false;
    if (bytes.size() != SettingsRecord::kSize) return false;
    SettingsRecord record;
    record.Assign(bytes.data());
    SetRecord(record);
    return true;
}

SettingsRecord CSimController::Record() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_record;
}

void CSimController::SetFirmwareVersion(const std::array<uint8_t, 4>& version) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_firmware = version;
}

void CSimController::SetStatus(const std::array<uint8_t, 8>& status) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
}

std::array<uint8_t, 8> CSimController::Status() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_status;
}

std::vector<WriteLogEntry> CSimController::WriteLog() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writes;
}

SimCounters CSimController::Counters() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counters;
}

void CSimController::SetSilent(bool silent) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_silent = silent;
}

bool CSimController::Silent() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_silent;
}

void CSimController::CorruptNextReplies(int n) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_corruptReplies = n;
}

std::vector<uint8_t> CSimController::StatusFrame() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return Reply(DEF_DUNVEL_CMD_STATUS, std::vector<uint8_t>(m_status.begin(), m_status.end()));
}

std::vector<uint8_t> CSimController::ReadAllReply() const {
    // The reply data is the 4 firmware bytes, then the 20 address bytes, then the record bytes, in
    // that order.
    std::vector<uint8_t> data(m_firmware.begin(), m_firmware.end());
    data.insert(data.end(), m_addresses.begin(), m_addresses.end());
    data.insert(data.end(), m_record.Bytes().begin(), m_record.Bytes().end());
    return Reply(DEF_DUNVEL_CMD_READALL, data);
}

std::vector<uint8_t> CSimController::WriteReply(const uint8_t* frame, size_t n) {
    // Address and count are little-endian at bytes 4 to 7, and the data starts at byte 8. The last
    // two frame bytes are excluded, so a count larger than the data present is cut to n - 10. A
    // 14-byte frame therefore yields at most 4 data bytes.
    uint16_t address = static_cast<uint16_t>(frame[4] | (frame[5] << 8));
    size_t count = static_cast<size_t>(frame[6] | (frame[7] << 8));
    std::vector<uint8_t> bytes(frame + 8, frame + 8 + std::min(count, n - 10));
    auto position = LocateAddress(address);
    // The write is kept only if the whole run fits in the block that holds its start address. It
    // is logged and counted either way, and the reply is the same either way.
    bool applied = position && position->distance + bytes.size() <= GetBlockLayout(position->block).size;
    if (applied) m_record.Store(position->block, position->distance, bytes);
    m_writes.push_back({address, bytes, applied});
    ++m_counters.writes;
    // The answer names the address and counts its own four data bytes.
    return Reply(DEF_DUNVEL_CMD_WRITE, {frame[4], frame[5], 0x04, 0x00});
}

std::vector<uint8_t> CSimController::BlockDataReply(const uint8_t* frame, size_t) const {
    // A 10-byte frame: the address and how many of the asked-for bytes lie inside its block.
    uint16_t address = static_cast<uint16_t>(frame[4] | (frame[5] << 8));
    uint16_t count = static_cast<uint16_t>(frame[6] | (frame[7] << 8));
    auto position = LocateAddress(address);
    // The reply carries the size of what Slice returns for the asked count, or zero when the
    // address lies in no block. That size goes out low byte first.
    size_t available = position ? m_record.Slice(position->block, position->distance, count).size() : 0;
    return Reply(DEF_DUNVEL_CMD_BLOCKDATA,
                 {frame[4], frame[5], static_cast<uint8_t>(available & 0xFF), static_cast<uint8_t>(available >> 8)});
}

std::vector<std::vector<uint8_t>> CSimController::HandleFrame(const uint8_t* frame, size_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<uint8_t> reply;
    switch (frame[3]) {
    case DEF_DUNVEL_CMD_STATUS:
        reply = Reply(DEF_DUNVEL_CMD_STATUS, std::vector<uint8_t>(m_status.begin(), m_status.end()));
        break;
    case DEF_DUNVEL_CMD_PAD:
        reply = Reply(DEF_DUNVEL_CMD_PAD, {m_record.Byte(RecordBlock::PAD, 0)});
        break;
    case DEF_DUNVEL_CMD_READALL:
        ++m_counters.readAlls;
        reply = ReadAllReply();
        break;
    case DEF_DUNVEL_CMD_BLOCKDATA:
        reply = BlockDataReply(frame, n);
        break;
    case DEF_DUNVEL_CMD_WRITE:
        reply = WriteReply(frame, n);
        break;
    case DEF_DUNVEL_CMD_PROJTEST:
        // The projector test flag bit is cleared, so only the action number is logged.
        m_counters.projectorActions.push_back(static_cast<uint8_t>(frame[4] & ~kProjectorTestFlag));
        reply = Reply(DEF_DUNVEL_CMD_PROJTEST, {});
        break;
    case DEF_DUNVEL_CMD_FACTORYRESET:
        // A factory reset with the wrong data byte is ignored completely: nothing is counted,
        // nothing is reset and nothing is answered.
        if (frame[4] != kFactoryResetData) return {};
        ++m_counters.factoryResets;
        m_record = m_factoryRecord;
        reply = Reply(DEF_DUNVEL_CMD_FACTORYRESET, {});
        break;
    default:
        // An unknown command is neither counted nor answered.
        return {};
    }
    // Silence is checked after the request is handled, so a silent controller still applies writes
    // and resets and counts them; only the reply is withheld.
    if (m_silent) return {};
    // A corruption is used up only by a reply that actually goes out, because unknown commands,
    // bad resets and silence all return earlier. The second-last byte is XORed with 0x55.
    if (m_corruptReplies > 0) {
        --m_corruptReplies;
        reply[reply.size() - 2] ^= 0x55;
    }
    return {reply};
}

} // namespace talvo::sim
