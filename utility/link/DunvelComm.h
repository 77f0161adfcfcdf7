#pragma once
// The serial side of the DUNVEL protocol: frames out on the port, the handling of replies
// that did not come, and the port search that probes port after port with the read-all
// request until a controller answers.
#include <atomic>
#include <vector>

#include "utility/link/SerialPort.h"

namespace talvo {

// What one round of the port search over every port met: how many ports it tried, and the
// ports it could not open because another program holds them or the user may not.
struct SearchRound {
    int ports = 0;
    std::vector<int> busy;
    std::vector<int> denied;
    bool operator==(const SearchRound&) const = default;
};

class CDunvelComm : public CSerialPort {
public:
    static constexpr int kWriterPollMs = 10;
    static constexpr int kDirectWritePauseMs = 50;

    explicit CDunvelComm(WindowHandle owner);
    ~CDunvelComm() override;

    // Time-out 0: writes at once and pauses 50 ms (1 when every byte went out). Otherwise
    // queues the frame awaiting the reply to its command number (byte 3).
    int TxD(const uint8_t* frame, int length, int timeoutMs);
    // An awaited reply did not come (RWM_SERIALPORT__RXTIMEOUT).
    void OnRxTimeout(uint32_t number);

    // Lists the ports present into the program's search list; the number found, or -1.
    static int EnumeratePorts();
    // start 1 begins a search (cycle 1: round and round), start 0 goes on with the next port.
    int SearchNextPort(int start, int cycle);

    bool IsSearching() const { return m_searching.load(); }
    void SetSearching(bool searching) { m_searching = searching; }

    // The round under way, and the last round that passed every port without an answer
    // (ports 0 before the first such round). Read on the thread that runs the search.
    const SearchRound& CurrentRound() const { return m_round; }
    const SearchRound& LastRound() const { return m_lastRound; }
    int CompletedRounds() const { return m_completedRounds; }

private:
    int ProbePort(int port);

    std::atomic<bool> m_searching{false};
    SearchRound m_round;
    SearchRound m_lastRound;
    int m_completedRounds = 0;
};

} // namespace talvo
