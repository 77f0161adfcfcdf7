#include "manager/ui/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace talvo::ui {

namespace {

constexpr char kShowRequest[] = "show\n";

// The socket and its lock live in the user's runtime folder, private to the user's session.
QString SocketPath(const QString& name) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name;
}

}  // namespace

CSingleInstance::CSingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(SocketPath(name)) {}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::claim(int timeoutMs) {
    // The lock decides who is first, so two starts at the same moment cannot both listen; a
    // lock left by a process that died is taken over.
    m_lock = std::make_unique<QLockFile>(m_name + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        askFirstToShow(timeoutMs);
        return false;
    }
    QLocalServer::removeServer(m_name);  // a socket left by a process that died
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) return true;  // still the only one; it just cannot be asked
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::onConnection);
    return true;
}

bool CSingleInstance::askFirstToShow(int timeoutMs) {
    // The first one may still be starting: try again until it listens or the time is up.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 500)))) {
            socket.write(kShowRequest);
            bool sent = socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)));
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(20);
    }
    return false;
}

void CSingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray line = socket->readAll();
            if (line.startsWith("show")) emit showRequested();
            socket->disconnectFromServer();
        });
    }
}

}  // namespace talvo::ui
