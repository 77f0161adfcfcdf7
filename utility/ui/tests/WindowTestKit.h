#pragma once
// What the tests of Talvoset's window share: a registry, data folder and tty folder of the
// test's own, and the answer to the next question box.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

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

// Answers the next question boxes (object name "questionBox"), one answer each, in order,
// while it lives; the texts asked are kept.
class CQuestionAnswers : public QObject {
public:
    explicit CQuestionAnswers(std::vector<QMessageBox::StandardButton> answers) : m_answers(std::move(answers)) {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Two questions in a row may be one object at one place: each is marked once answered.
            if (!box || !box->isVisible() || box->property("answered").toBool() ||
                box->objectName() != QStringLiteral("questionBox") || m_next >= m_answers.size())
                return;
            box->setProperty("answered", true);
            asked.push_back(box->text());
            QTest::mouseClick(box->button(m_answers[m_next++]), Qt::LeftButton);
        });
        m_poll.start();
    }
    bool AllAnswered() const { return m_next == m_answers.size(); }
    std::vector<QString> asked;

private:
    std::vector<QMessageBox::StandardButton> m_answers;
    size_t m_next = 0;
    QTimer m_poll;
};

// The message box a settings page put up (object name "pageMessage") while it is up.
inline QMessageBox* PageMessageOf(QWidget& page) {
    for (QMessageBox* box : page.window()->findChildren<QMessageBox*>(QStringLiteral("pageMessage")))
        if (box->isVisible()) return box;
    return nullptr;
}

// Clicks the OK of the page's message; the page's window is the active one again.
inline void ClosePageMessage(QWidget& page) {
    QMessageBox* box = PageMessageOf(page);
    if (!box) return;
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    page.window()->activateWindow();
    QTest::qWaitForWindowActive(page.window(), 5000);
}

inline QString KeyText(const char* key) {
    return QString::fromStdString(LoadText(key));
}

} // namespace talvo::testkit
