#pragma once
// The serial side of the DUNVEL protocol: frames out on the port, the handling of replies
// that did not come, and the port search that probes port after port with the read-all
// request until a controller answers.
#include <atomic>

#include "utility/link/SerialPort.h"

namespace talvo {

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

private:
    int ProbePort(int port);

    std::atomic<bool> m_searching{false};
};

} // namespace talvo
