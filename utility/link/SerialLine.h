#pragma once
// Line settings of a serial port and their translation to termios.
#include <cstdint>

namespace talvo {

// Flow-control flags of a port, applied in the order of their bits below. The utility
// always uses 0 (no flow control).
enum SerialFlow : uint8_t {
    kFlowRtsToggle = 0x80, // RTS follows transmission; CTS output flow control
    kFlowRtsCts = 0x01,    // RTS handshake; CTS output flow control
    kFlowDtrCts = 0x02,    // DTR handshake; CTS output flow control
    kFlowRtsDsr = 0x04,    // RTS handshake; DSR output flow control (termios has none)
    kFlowDtrDsr = 0x08,    // DTR handshake; DSR output flow control (termios has none)
    kFlowXonXoff = 0x10,   // XON 0x11 / XOFF 0x13 both ways
};

struct SerialLineSettings {
    uint32_t baud = 9600;
    uint8_t dataBits = 8;
    uint8_t stopBitsCode = 0; // 0 one, 1 one and a half, 2 two
    uint8_t parityCode = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t flowFlags = 0;

    bool operator==(const SerialLineSettings&) const = default;
};

// Writes the settings into the terminal as a raw line (no echo, no translation, reads
// return at once with what has arrived). False when the device refuses them or a value has
// no termios form (an unknown baud rate, fewer than 5 or more than 8 data bits).
bool ApplyLineSettings(int fd, const SerialLineSettings& settings);

// Raises or drops a modem line; false when the device has none (a pseudo-terminal).
bool SetModemLine(int fd, int line, bool on);

} // namespace talvo
