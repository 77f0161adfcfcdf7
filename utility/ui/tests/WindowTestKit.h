#pragma once
// What the tests of Talvoset's window share: a registry, data folder and tty folder of the
// test's own, and the answer to the next question box.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/LanguageText.h"
#include "common/qt/UiDriver.h"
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

// Works through the next modal windows in order, while it lives: answers a question box
// (object name "questionBox") with a button, chooses a file in a file dialog by typing its path, or
// presses OK in a dialog of a given object name. The questions' texts are kept.
class CModalSteps : public QObject {
public:
    struct Step {
        enum Kind { Question, FileDialog, Accept } kind;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString text; // the path to type, or the dialog's object name
    };
    static Step Answer(QMessageBox::StandardButton button) { return {Step::Question, button, {}}; }
    static Step Type(const QString& path) { return {Step::FileDialog, QMessageBox::NoButton, path}; }
    static Step Ok(const QString& dialogName) { return {Step::Accept, QMessageBox::NoButton, dialogName}; }

    explicit CModalSteps(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start();
    }
    bool Done() const { return m_next == m_steps.size(); }
    std::vector<QString> asked;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // One window may come twice at one place (two questions in a row): each is marked once handled.
        if (!modal || !modal->isVisible() || modal->property("handled").toBool() || Done()) return;
        const Step& step = m_steps[m_next];
        if (step.kind == Step::Question) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->objectName() != QStringLiteral("questionBox")) return;
            Handled(modal);
            asked.push_back(box->text());
            QTest::mouseClick(box->button(step.button), Qt::LeftButton);
        } else if (step.kind == Step::FileDialog) {
            if (!qobject_cast<QFileDialog*>(modal)) return;
            Handled(modal);
            qt::ChooseFileName(step.text)(modal);
        } else {
            auto* buttons = modal->objectName() == step.text ? modal->findChild<QDialogButtonBox*>() : nullptr;
            if (!buttons) return;
            Handled(modal);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
    }
    void Handled(QWidget* modal) {
        modal->setProperty("handled", true);
        ++m_next;
    }

    std::vector<Step> m_steps;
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
    if (!QTest::qWaitForWindowActive(page.window(), 5000)) qWarning("the page's window did not become active again");
}

// True when the text holds a Korean syllable.
inline bool HasHangul(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

inline QString KeyText(const char* key) {
    return QString::fromStdString(LoadText(key));
}

} // namespace talvo::testkit
