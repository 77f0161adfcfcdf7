/*
 * Carries the alert center's calls to the window. It registers itself as the center's front end
 * for its whole lifetime, passes notifications to a desktop notifier and plays the alarm sound.
 * When marks change it refreshes the tabs, error pane and tray. Clicking a notification brings the
 * window forward on the named room.
 */
#include "manager/ui/AlertDesk.h"

#include <QSoundEffect>
#include <QUrl>

#include "manager/ui/DesktopNotifier.h"
#include "manager/ui/MainFrm.h"
#include "manager/ui/TrayCtrl.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/TabHost.h"

namespace talvo::ui {

CAlertDesk::CAlertDesk(alerts::CAlertCenter& center, CMainFrm* frame, CTabHost* tabs, CErrorPane* pane,
                       QObject* parent)
    : QObject(parent), m_center(center), m_frame(frame), m_tabs(tabs), m_pane(pane),
      m_notifier(new CDesktopNotifier(this)) {
    connect(m_notifier, &CDesktopNotifier::roomRequested, this, &CAlertDesk::ShowRoom);
    // The alarm itself still shows in the grid, the error pane and the tray.
    connect(m_notifier, &CDesktopNotifier::unavailable, this, [this](const QString& why) {
        if (m_frame) m_frame->showStatusMessage(why);
    });
    m_center.SetFrontEnd(this);
    // Brings the tabs, pane and tray up to date with the marks the center already holds, instead
    // of waiting for the next change.
    MarksChanged();
}

CAlertDesk::~CAlertDesk() {
    // Unregisters so the center stops calling a front end that is being destroyed.
    m_center.SetFrontEnd(nullptr);
}

void CAlertDesk::Notify(const alerts::Notification& notification) {
    m_notifier->Notify(notification);
}

void CAlertDesk::PlaySound() {
    ++m_sounds;
    // Made on first use: a sound device is looked for only when there is something to play.
    if (!m_sound) {
        m_sound = new QSoundEffect(this);
        m_sound->setSource(QUrl(QStringLiteral("qrc:/sounds/alarm.wav")));
    }
    m_sound->play();
}

void CAlertDesk::MarksChanged() {
    // Each view is held by a QPointer, so a view that has already been destroyed is skipped
    // instead of called.
    if (m_tabs) m_tabs->AlarmMarksChanged();
    if (m_pane) m_pane->ShowAlarms();
    if (m_frame && m_frame->tray()) m_frame->tray()->ShowAlarms(m_center.Counts());
}

void CAlertDesk::CompanionFailed(const std::string& why) {
    if (m_frame) m_frame->showStatusMessage(QString::fromStdString(why));
}

void CAlertDesk::ShowRoom(const QString& tab, const QString& group, const QString& site) {
    if (!m_frame) return;
    // A hidden or minimized window is restored before it is raised, activated and switched to the
    // room.
    if (!m_frame->isVisible() || m_frame->isMinimized()) m_frame->toggleWindow();
    m_frame->raise();
    m_frame->activateWindow();
    if (m_tabs) m_tabs->SelectRoom(alerts::RoomName{tab.toStdString(), group.toStdString(), site.toStdString()});
}

} // namespace talvo::ui
