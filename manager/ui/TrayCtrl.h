#pragma once
// The notification-area icon: the tray menu (show or hide in bold as the default item, exit),
// and a click that shows or hides the main window (trays of the StatusNotifierItem kind send
// only single clicks). The icon comes back by itself when the tray host restarts.
#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace talvo::ui {

class CMainFrm;

class CTrayCtrl : public QObject {
    Q_OBJECT
public:
    explicit CTrayCtrl(CMainFrm* frame);
    ~CTrayCtrl() override;

    // Whether the icon is shown in a tray now.
    bool shown() const;
    QMenu* menu() const { return m_menu; }
    QSystemTrayIcon* icon() const { return m_icon; }

private:
    void updateTexts();
    void activated(int reason);

    CMainFrm* m_frame;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace talvo::ui
