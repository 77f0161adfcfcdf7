#pragma once
// Brings the main window up when an event asks for it: a minimized window is restored, a
// window hidden to the tray is shown again, maximized if it was maximized before.
#include <QPointer>
#include <QWidget>

#include "manager/link/EventRecorder.h"

namespace talvo::ui {

class CWindowPopup : public keldra::IMainWindowPopup {
public:
    explicit CWindowPopup(QWidget* window) : m_window(window) {}
    // The maximized state to restore; the frame keeps it from its size notifications.
    void SetWasMaximized(bool maximized) { m_wasMaximized = maximized; }
    void BringUp() override;

private:
    QPointer<QWidget> m_window;
    bool m_wasMaximized = false;
};

} // namespace talvo::ui
