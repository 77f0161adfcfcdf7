#pragma once
// What the tests of Talvoset's window share: a registry, data folder and tty folder of the
// test's own, and the answer to the next question box.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>

#include "common/LanguageText.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/TempFolder.h"

namespace talvo::testkit {

// While it lives, the window keeps its registry, data folder and settings backups in a
// temporary folder, and the port search sees only the devices a test names.
class CWindowTestState {
public:
    CWindowTestState() {
        qputenv("TALVO_MACHINE_DIR", QByteArray::fromStdString(m_folder.Path() + "/machine"));
        qputenv("TALVO_USER_CONFIG_DIR", QByteArray::fromStdString(m_folder.Path() + "/user"));
        qputenv("TALVO_DATA_DIR", QByteArray::fromStdString(m_folder.Path() + "/data"));
        CPortRegistry::Instance().SetSystemFolders(m_sysfs.Path(), "/dev");
        CPortRegistry::Instance().SetConfiguredDevices({});
    }
    const std::string& Path() const { return m_folder.Path(); }

private:
    CTempFolder m_folder;
    CTempFolder m_sysfs; // an empty tty folder: no port of the machine takes part
};

// Clicks the button of the next question box (object name "questionBox") once it is up.
inline void AnswerNextQuestion(QMessageBox::StandardButton answer, int* asked) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QStringLiteral("questionBox")) return;
        ++*asked;
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
        poll->deleteLater();
    });
    poll->start(20);
}

inline QString KeyText(const char* key) {
    return QString::fromStdString(LoadText(key));
}

} // namespace talvo::testkit
