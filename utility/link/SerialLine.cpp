/*
 * Translates the port's numeric line settings into a termios structure for an open terminal, and
 * switches single modem lines. ApplyLineSettings checks every value through the two lookup helpers
 * before it reads the device, so a rejected value leaves the terminal as it was.
 */
#include "utility/link/SerialLine.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace talvo {

namespace {
bool SpeedOf(uint32_t baud, speed_t& speed) {
    static const struct {
        uint32_t baud;
        speed_t speed;
    } kSpeeds[] = {{300, B300},       {600, B600},       {1200, B1200},    {2400, B2400},   {4800, B4800},
                   {9600, B9600},     {19200, B19200},   {38400, B38400},  {57600, B57600}, {115200, B115200},
                   {230400, B230400}, {460800, B460800}, {921600, B921600}};
    // Only these exact rates are accepted; 14400, for example, has no entry and fails.
    for (const auto& s : kSpeeds) {
        if (s.baud == baud) {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

bool DataBitsOf(uint8_t bits, tcflag_t& size) {
    switch (bits) {
    case 5:
        size = CS5;
        return true;
    case 6:
        size = CS6;
        return true;
    case 7:
        size = CS7;
        return true;
    case 8:
        size = CS8;
        return true;
    default:
        return false;
    }
}
} // namespace

bool ApplyLineSettings(int fd, const SerialLineSettings& s) {
    speed_t speed;
    tcflag_t size;
    if (!SpeedOf(s.baud, speed) || !DataBitsOf(s.dataBits, size) || s.stopBitsCode > 2 || s.parityCode > 4)
        return false;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Every field set below is cleared first, so nothing from the previous settings survives, as
    // when going from odd to no parity.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    tio.c_cflag |= size;
    // Code 1, one and a half, therefore becomes two stop bits.
    if (s.stopBitsCode != 0) tio.c_cflag |= CSTOPB; // termios knows one or two stop bits
    switch (s.parityCode) {
    case 1:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        tio.c_cflag |= PARENB;
        break;
    case 3:
        // With CMSPAR the parity bit is fixed: set with PARODD (mark), clear without it (space).
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // The two DSR handshakes have no flag here, so on their own they set no flow control.
    if (s.flowFlags & (kFlowRtsToggle | kFlowRtsCts | kFlowDtrCts)) tio.c_cflag |= CRTSCTS;
    if (s.flowFlags & kFlowXonXoff) {
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
    }
    // With both 0 a read returns at once with whatever is buffered, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool SetModemLine(int fd, int line, bool on) {
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

} // namespace talvo
