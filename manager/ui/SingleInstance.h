#pragma once
// One manager per user: the first start holds a lock file and listens on a local socket
// named after the executable and the user; a later start asks it to show its window and ends.
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace talvo::ui {

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket's name (see InstanceServerName), placed in the user's runtime folder.
    explicit CSingleInstance(const QString& name, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this process is the first one and now listens; false when another one runs
    // (it was asked to show itself, as far as it answered within the time-out).
    bool claim(int timeoutMs = 3000);
    const QString& name() const { return m_name; }

signals:
    // Another start asked this one to show its window.
    void showRequested();

private:
    bool askFirstToShow(int timeoutMs);
    void onConnection();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace talvo::ui
