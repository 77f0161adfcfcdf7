#pragma once
// The simulated DUNVEL controller behind both of its ports: its settings record, status
// bytes and firmware version, the answer to every request frame, a log of what it was
// asked, and the faults it shows on command. Thread-safe: the serial and the network port
// use it at the same time.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "utility/config/SettingsRecord.h"

namespace talvo::sim {

struct WriteLogEntry {
    uint16_t address;
    std::vector<uint8_t> bytes;
    bool applied; // false when the run did not lie inside one block
};

struct SimCounters {
    int readAlls = 0;
    int writes = 0;
    int factoryResets = 0;
    std::vector<uint8_t> projectorActions;
};

class CSimController {
public:
    CSimController();

    // Answers for one request frame (whole, checked); empty when the controller stays quiet.
    std::vector<std::vector<uint8_t>> HandleFrame(const uint8_t* frame, size_t n);
    // The status reply frame ('A') with the current status bytes.
    std::vector<uint8_t> StatusFrame() const;

    void SetRecord(const SettingsRecord& record);
    // A 437-byte file of record bytes becomes the starting record; false when unreadable.
    bool LoadRecordFile(const std::string& path);
    SettingsRecord Record() const;
    void SetFirmwareVersion(const std::array<uint8_t, 4>& version);
    void SetStatus(const std::array<uint8_t, 8>& status);
    std::array<uint8_t, 8> Status() const;
    std::vector<WriteLogEntry> WriteLog() const;
    SimCounters Counters() const;

    // Faults on command.
    void SetSilent(bool silent);
    bool Silent() const;
    // The next n replies carry a wrong checksum.
    void CorruptNextReplies(int n);

private:
    std::vector<uint8_t> ReadAllReply() const;
    std::vector<uint8_t> WriteReply(const uint8_t* frame, size_t n);
    std::vector<uint8_t> BlockDataReply(const uint8_t* frame, size_t n) const;

    mutable std::mutex m_lock;
    SettingsRecord m_record;
    SettingsRecord m_factoryRecord;
    std::array<uint8_t, 4> m_firmware;
    std::array<uint8_t, 20> m_addresses;
    std::array<uint8_t, 8> m_status{};
    std::vector<WriteLogEntry> m_writes;
    SimCounters m_counters;
    bool m_silent = false;
    int m_corruptReplies = 0;
};

} // namespace talvo::sim
