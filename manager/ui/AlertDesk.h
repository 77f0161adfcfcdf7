#pragma once
// What the window shows of the alert center's decisions: desktop notifications, the alarm
// sound, the tray icon's colour and tooltip, and the grids' and error pane's marks. It decides
// nothing itself.
#include <QObject>
#include <QPointer>
#include <memory>

#include "manager/alerts/AlertCenter.h"

class QSoundEffect;

namespace talvo::ui {

class CDesktopNotifier;
class CErrorPane;
class CMainFrm;
class CTabHost;

class CAlertDesk : public QObject, public alerts::IAlertFrontEnd {
    Q_OBJECT
public:
    CAlertDesk(alerts::CAlertCenter& center, CMainFrm* frame, CTabHost* tabs, CErrorPane* pane,
               QObject* parent = nullptr);
    ~CAlertDesk() override;

    void Notify(const alerts::Notification& notification) override;
    void PlaySound() override;
    void MarksChanged() override;
    void CompanionFailed(const std::string& why) override;
    // How many times the sound was started (the pictures and tests look at it).
    int SoundsPlayed() const { return m_sounds; }

private:
    void ShowRoom(const QString& tab, const QString& group, const QString& site);

    alerts::CAlertCenter& m_center;
    QPointer<CMainFrm> m_frame;
    QPointer<CTabHost> m_tabs;
    QPointer<CErrorPane> m_pane;
    CDesktopNotifier* m_notifier;
    QSoundEffect* m_sound = nullptr;
    int m_sounds = 0;
};

} // namespace talvo::ui
