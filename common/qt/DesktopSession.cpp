/*
 * Starts a private X server and D-Bus session bus as child processes for window tests and points
 * the process's environment at them. Start launches Xvfb and reads the display number it prints,
 * then launches the bus and reads its address. Only after both have answered does it rewrite the
 * environment. The destructor stops the bus before the X server.
 */
#include "common/qt/DesktopSession.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>

namespace talvo::qt {

namespace {

constexpr std::chrono::seconds kStartTimeout(20);

}  // namespace

std::string FindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    // With no PATH set, the search uses /usr/bin and /bin.
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets the folder after the last colon be tried; an empty entry, as in "::", is skipped
    // by the colon > start test rather than searched as the current folder.
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos) colon = folders.size();
        const std::string candidate = folders.substr(start, colon - start) + "/" + name;
        // Only a file this process may execute counts.
        if (colon > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return std::string();
}

CDesktopSession::CDesktopSession() = default;

CDesktopSession::~CDesktopSession() {
    // The bus first: the X server outlives every client of the test.
    if (m_bus) m_bus->Stop();
    if (m_xserver) m_xserver->Stop();
}

bool CDesktopSession::Start(std::string* error, int width, int height) {
    const std::string xvfb = FindProgram("Xvfb");
    const std::string daemon = FindProgram("dbus-daemon");
    if (xvfb.empty() || daemon.empty()) {
        if (error) *error = "Xvfb and dbus-daemon are needed (packages xvfb and dbus-daemon)";
        return false;
    }
    // Xvfb writes the display number it took to the descriptor: no race for a free number.
    m_xserver = std::make_unique<CChildProcess>();
    // e.g. "1280x800x24": width by height at a depth of 24 bits.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // A failed start leaves CChildProcess's message in *error; children already created stay in
    // the members and are stopped by the destructor.
    if (!m_xserver->Start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, error)) return false;
    std::string number;
    // The number comes back as a line on the child's standard output; an empty line counts as
    // failure, and kStartTimeout bounds the wait at 20 seconds.
    if (!m_xserver->ReadLine(number, kStartTimeout) || number.empty()) {
        if (error) *error = "Xvfb did not say its display in time";
        return false;
    }
    m_display = ":" + number;

    m_bus = std::make_unique<CChildProcess>();
    if (!m_bus->Start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"}, error)) return false;
    if (!m_bus->ReadLine(m_busAddress, kStartTimeout) || m_busAddress.empty()) {
        if (error) *error = "dbus-daemon did not say its address in time";
        return false;
    }
    // The third argument 1 overwrites any display or bus of the machine's own session.
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The generic theme (no desktop's own), whose tray is the StatusNotifierItem one.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
    unsetenv("QT_QPA_PLATFORMTHEME");
    return true;
}

}  // namespace talvo::qt
