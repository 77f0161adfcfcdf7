/*
 * Raises the watched window when an event calls BringUp: a minimized one is un-minimized and made
 * active, and a hidden one is shown maximized or normal according to the stored flag. A visible,
 * unminimized window is left as it is, and nothing happens once the window is gone.
 */
#include "manager/ui/grid/WindowPopup.h"

namespace talvo::ui {

void CWindowPopup::BringUp() {
    if (!m_window) return;
    if (m_window->isMinimized()) {
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        m_window->show();
    } else if (!m_window->isVisible()) {
        if (m_wasMaximized)
            m_window->showMaximized();
        else
            m_window->showNormal();
    }
}

} // namespace talvo::ui
