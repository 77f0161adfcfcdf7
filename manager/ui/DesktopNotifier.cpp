/*
 * Sends each alarm burst to the session bus's notification service and routes a click on it back
 * to a room. Notify sends an asynchronous Notify call. When the reply arrives, the id the service
 * returned is stored in m_rooms together with the burst's first room. The constructor subscribes
 * to the service's ActionInvoked signal, so actionInvoked can turn such an id back into a
 * roomRequested signal. A failed call is traced and reported through unavailable() only on the
 * first failure of a run; any success clears m_failureTraced so the next failure is reported
 * again.
 */
#include "manager/ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "common/LanguageText.h"
#include "common/StartupUtils.h"

namespace talvo::ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

CDesktopNotifier::CDesktopNotifier(QObject* parent) : QObject(parent) {
    // ActionInvoked is broadcast for every program's notifications; actionInvoked ignores ids that
    // m_rooms does not hold.
    QDBusConnection::sessionBus().connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

void CDesktopNotifier::Notify(const alerts::Notification& n) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(n.error ? 2 : 1));
    hints.insert(QStringLiteral("category"), n.error ? QStringLiteral("device.error") : QStringLiteral("device"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("talvomon"));
    const QStringList actions{QStringLiteral("default"), QString::fromStdString(LoadText("IDS_ALERT_SHOW_ROOM"))};
    // The arguments follow the Notify method's order: application name, replaces-id 0 for a new
    // notification, icon, summary, body, actions as key/label pairs, hints, and expiry -1 for the
    // server's default.
    call << QStringLiteral("Talvomon") << uint(0) << QStringLiteral("talvomon") << QString::fromStdString(n.summary)
         << QString::fromStdString(n.body) << actions << hints << int(-1);
    // The call times out after 5000 ms; the watcher is parented to this notifier, and the lambda
    // deletes it once the call finishes.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    // The room is copied into the lambda because n may be gone by the time the reply comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, room = n.first](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            if (!m_failureTraced) {
                Trace("talvomon: no desktop notification: %s\n", reply.error().message().toUtf8().constData());
                emit unavailable(reply.error().message());
            }
            m_failureTraced = true;
            return;
        }
        m_failureTraced = false;
        m_rooms.insert(reply.value(), room);
    });
}

void CDesktopNotifier::actionInvoked(uint id, const QString& key) {
    auto it = m_rooms.find(id);
    // Only the "default" key is handled, because it is the only action offered in Notify.
    if (it == m_rooms.end() || key != QStringLiteral("default")) return;
    emit roomRequested(QString::fromStdString(it->tab), QString::fromStdString(it->group),
                       QString::fromStdString(it->site));
}

} // namespace talvo::ui
