#pragma once
// Desktop notifications through the session's notification service
// (org.freedesktop.Notifications over D-Bus): one per burst of alarms, with an action that
// brings the window to the first room. Without a service the notification cannot be shown:
// unavailable() says why, once per streak of failures.
#include <QObject>
#include <QSet>

#include "manager/alerts/AlarmBurst.h"

namespace talvo::ui {

class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit CDesktopNotifier(QObject* parent = nullptr);
    void Notify(const alerts::Notification& notification);

signals:
    // The notification's action was chosen: show this room.
    void roomRequested(const QString& tab, const QString& group, const QString& site);
    // The notification service did not take a notification.
    void unavailable(const QString& why);

private slots:
    void actionInvoked(uint id, const QString& key);

private:
    QHash<uint, alerts::RoomName> m_rooms; // notifications of ours by id
    bool m_failureTraced = false;
};

} // namespace talvo::ui
