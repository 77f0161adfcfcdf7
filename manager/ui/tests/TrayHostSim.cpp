// tray-host-sim: a notification-area host on the session bus, as a desktop panel is one. It
// owns "org.kde.StatusNotifierWatcher", says a host is there, and takes the icons' registrations.
// It prints "ready" once the name is its own and "registered SERVICE" for each icon; a line
// "click" on its standard input clicks the last icon once (the item's Activate, which is what
// panels send for a left click), and prints "clicked".
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <string>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class CWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    const QString& last() const { return m_last; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        m_items << service;
        m_last = service;
        Say("registered " + service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
    QString m_last;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tray-host-sim: no session bus\n");
        return 1;
    }
    CWatcher watcher;
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.kde.StatusNotifierWatcher")) {
        std::fprintf(stderr, "tray-host-sim: the watcher's name is taken\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line != "click" || watcher.last().isEmpty()) continue;
            QDBusMessage activate = QDBusMessage::createMethodCall(watcher.last(), "/StatusNotifierItem",
                                                                   "org.kde.StatusNotifierItem", "Activate");
            activate << 0 << 0;
            bus.call(activate, QDBus::NoBlock);
            Say("clicked");
        }
    });
    Say("ready");
    return app.exec();
}

#include "TrayHostSim.moc"
