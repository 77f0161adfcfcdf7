#pragma once
// A desktop of a window test's own: an X server (Xvfb, on a display number it picks itself)
// and a D-Bus session bus, started before the QApplication. The environment then points at
// them (DISPLAY, DBUS_SESSION_BUS_ADDRESS, the xcb platform), so the program under test talks
// to these and never to the machine's own desktop. Both end with the object.
#include <memory>
#include <string>

#include "common/ChildProcess.h"

namespace talvo::qt {

class CDesktopSession {
public:
    CDesktopSession();
    ~CDesktopSession();
    // The screen's size in pixels.
    bool Start(std::string* error, int width = 1280, int height = 800);
    const std::string& Display() const { return m_display; }
    const std::string& BusAddress() const { return m_busAddress; }

private:
    std::unique_ptr<CChildProcess> m_xserver;
    std::unique_ptr<CChildProcess> m_bus;
    std::string m_display;
    std::string m_busAddress;
};

// The full path of a program found on PATH ("" when there is none).
std::string FindProgram(const std::string& name);

}  // namespace talvo::qt
