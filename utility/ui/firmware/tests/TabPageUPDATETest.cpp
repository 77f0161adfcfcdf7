// The firmware page on Talvoset's window under Qt's offscreen platform: real clicks, the
// file chooser, the progress bar and the message boxes, against the simulated controller's
// boot loader on a pseudo-terminal paced at 9600 baud and on UDP loopback.
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/LanguageText.h"
#include "common/StartupUtils.h"
#include "common/qt/UiDriver.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/firmware/AtmegaFw.h"
#include "utility/firmware/tests/FirmwareImages.h"
#include "utility/ui/firmware/TabPageUPDATE.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/TempFolder.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"
#include "utility/ui/ProgTextCtrl.h"
#include "utility/ui/tests/WindowTestKit.h"

using namespace talvo;
using Bytes = std::vector<uint8_t>;
using testkit::AnswerNextQuestion;
using testkit::KeyText;
using testkit::MakeFirmwareImage;

namespace {

// Generous limits for the waits: 30 s for a connection, 60 s for an upload over the paced line.
constexpr int kConnectMs = 30000;
constexpr int kUploadMs = 60000;

} // namespace

class TabPageUPDATETest : public QObject {
    Q_OBJECT
private:
    // Created afresh in init and removed last in cleanup; its Path() is the folder that holds
    // program, data and operator files for one test.
    std::unique_ptr<testkit::CWindowTestState> m_state;
    // Every simulator started by the test; cleanup stops them all after the application is gone.
    std::vector<std::unique_ptr<sim::CDunvelSimulator>> m_sims;
    std::unique_ptr<CMainApp> m_app;
    std::string m_programFolder;
    std::string m_browseFolder; // where the chooser should open

    // A serial simulator is paced at 9600 baud; without serial it listens on UDP with port 0, and
    // the test reads the port it got through UdpPort().
    sim::CDunvelSimulator& AddSimulator(bool serial = true) {
        sim::SimulatorOptions options;
        options.baud = 9600;
        if (!serial) {
            options.serial = false;
            options.udpPort = 0;
        }
        m_sims.push_back(std::make_unique<sim::CDunvelSimulator>(options));
        m_sims.back()->Start();
        // This version is what the info label shows as "DUNVEL CONTROLLER  V2.4. 1 5".
        m_sims.back()->Controller().SetFirmwareVersion({2, 4, 1, 5});
        if (serial) {
            // The pseudo-terminal is registered and made the only configured device, so the
            // connect button opens it.
            CPortRegistry::Instance().NumberOf(m_sims.back()->DevicePath());
            CPortRegistry::Instance().SetConfiguredDevices({m_sims.back()->DevicePath()});
        }
        return *m_sims.back();
    }
    // Talvoset from a resource folder of its own with the built language files; the file lies
    // in a folder of the operator's. The chooser first opens "firmware/" in the data folder.
    std::string StartWithFirmware(const Bytes& file) {
        m_programFolder = m_state->Path() + "/program";
        std::filesystem::create_directories(m_programFolder);
        std::filesystem::create_directories(m_state->Path() + "/files");
        // The check lets one test start the application twice in the same folder, as
        // closingTheWindowDuringAnUploadAsksFirst does, without failing on an existing link.
        if (!std::filesystem::exists(m_programFolder + "/language"))
            std::filesystem::create_directory_symlink(GetExeFolder() + "/language", m_programFolder + "/language");
        m_browseFolder = m_state->Path() + "/data/talvoset/firmware";
        testkit::CTempFolder scratch;
        const std::string path = m_state->Path() + "/files/dunvel.bin";
        // Overwriting lets a second start in the same test replace the earlier file.
        std::filesystem::copy_file(scratch.Write("f.bin", file), path,
                                   std::filesystem::copy_options::overwrite_existing);
        // An empty command line: no /ip and no /debug.
        SetCommandLine({});
        m_app = std::make_unique<CMainApp>(m_programFolder);
        if (!m_app->InitInstance()) qFatal("start failed");
        return path;
    }
    CMainForm* Form() { return m_app->Frame()->Form(); }
    CTabPageUPDATE* Page() { return m_app->Frame()->FirmwarePage(); }
    // A missing control stops the test at once with its name rather than a null dereference later.
    template <typename T> T* Child(const char* name) {
        T* child = Form()->findChild<T*>(QString::fromLatin1(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }
    // Finds the box that ShowMessage names "firmwareMessage"; null while no such box exists.
    QMessageBox* Message() { return m_app->Frame()->findChild<QMessageBox*>(QStringLiteral("firmwareMessage")); }
    void ConnectSerial() {
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Form()->Session().IsConnected(), kConnectMs);
        QTRY_VERIFY(Child<QTabWidget>("tabControl")->isEnabled());
        // Waiting for the enabled tab control first means the pages are usable before the firmware
        // tab is chosen.
        Child<QTabWidget>("tabControl")->setCurrentIndex(CMainForm::kTabFirmware);
    }
    // The browse button, then the file in the chooser.
    void ChooseFile(const std::string& path) {
        QTest::mouseClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE"), Qt::LeftButton);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_app->Frame()->findChild<QFileDialog*>(QStringLiteral("firmwareFileDialog"))) != nullptr);
        // The chooser must open in the data folder's firmware folder, which must also have been
        // created.
        QCOMPARE(dialog->directory().absolutePath(), QString::fromStdString(m_browseFolder));
        QVERIFY(QFileInfo(QString::fromStdString(m_browseFolder)).isDir());
        QCOMPARE(dialog->nameFilters().join(QStringLiteral(";;")), KeyText("IDS_FILTER_FWFILE"));
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept(); // the chooser's own accept checks the file
    }
    // The state of a page armed for an upload: path shown, start and browse enabled, the first
    // stage text on the bar, the form and the tab bar usable.
    void ExpectReadyFor(const std::string& path) {
        QCOMPARE(Child<QLineEdit>("firmwarePath")->text(), QString::fromStdString(path));
        QVERIFY(Child<QPushButton>("IDC_FIRMWARE_BUTTON_START")->isEnabled());
        QVERIFY(Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE")->isEnabled());
        QCOMPARE(Page()->Progress()->ShownText(), KeyText("IDC_PROGRESS_FWPROC1"));
        QVERIFY(Child<QWidget>("formControls")->isEnabled());
        QVERIFY(Child<QTabWidget>("tabControl")->tabBar()->isEnabled());
    }

private slots:
    void init() { m_state = std::make_unique<testkit::CWindowTestState>(); }
    // The application goes first, while the simulators it is connected to still run; the state
    // with its folders goes last.
    void cleanup() {
        m_app.reset();
        for (auto& sim : m_sims)
            sim->Stop();
        m_sims.clear();
        m_state.reset();
    }

    void anUploadShowsItsStagesMovesTheBarAndEndsWithDisconnectAndMessage() {
        auto& controller = AddSimulator();
        const Bytes file = MakeFirmwareImage(3000);
        const std::string path = StartWithFirmware(file);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        ConnectSerial();
        QCOMPARE(Child<QLabel>("IDC_FIRMWARE_STATIC_INFO2")->text(), QStringLiteral("DUNVEL CONTROLLER  V2.4. 1 5"));
        QVERIFY2(!Child<QPushButton>("IDC_FIRMWARE_BUTTON_START")->isEnabled(), "no file yet");
        ChooseFile(path);
        ExpectReadyFor(path);
        // The range the logic sets for this 3000-byte image.
        QCOMPARE(Page()->Progress()->Upper(), 30);

        QTest::mouseClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_START"), Qt::LeftButton);
        // The second stage text appears right after the click, before any record goes out.
        QCOMPARE(Page()->Progress()->ShownText(), KeyText("IDC_PROGRESS_FWPROC2"));
        QVERIFY(!Child<QPushButton>("IDC_FIRMWARE_BUTTON_START")->isEnabled());
        QVERIFY(!Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE")->isEnabled());
        QVERIFY(!Child<QLineEdit>("firmwarePath")->isEnabled());
        // During the upload the form, the connect button and the tab bar are all locked.
        QVERIFY(!Child<QWidget>("formControls")->isEnabled());
        QVERIFY(!Child<QPushButton>("IDC_BUTTON_CONNECT")->isEnabled());
        QVERIFY(!Child<QTabWidget>("tabControl")->tabBar()->isEnabled());
        // The bar moves and is painted while the records go out.
        const int paints = Page()->Progress()->PaintCount();
        // Half of the range of 30, reached while the upload runs.
        QTRY_VERIFY_WITH_TIMEOUT(Page()->Progress()->Pos() >= 15, kUploadMs);
        QVERIFY(Page()->Progress()->PaintCount() > paints);
        QVERIFY(Page()->Progress()->ShownText().endsWith(QLatin1Char('%')));

        QTRY_VERIFY_WITH_TIMEOUT(Message() != nullptr, kUploadMs);
        QCOMPARE(Message()->icon(), QMessageBox::Information);
        QCOMPARE(Message()->text().toStdString(), TextBeforeLastBreak("IDS_FWMSG_UPLOAD_COMPLETED"));
        // The boot loader holds every byte of the file but the last one.
        QCOMPARE(controller.BootLoader().Image(), Bytes(file.begin(), file.end() - 1));
        QCOMPARE(Form()->Session().SerialLink(), nullptr);
        QCOMPARE(Child<QLabel>("statusLine")->text(), KeyText("IDS_MSG_DISCONNECT"));
        QVERIFY(Child<QWidget>("formControls")->isEnabled());
        QVERIFY(Child<QPushButton>("IDC_BUTTON_CONNECT")->isEnabled());
        // After the disconnect the status line reports it, the form is usable again and the
        // firmware info is cleared.
        QCOMPARE(Child<QLabel>("IDC_FIRMWARE_STATIC_INFO2")->text(), QString());
    }

    void aDoubleClickOnBrowseOpensOneChooserThatEscapeCloses() {
        AddSimulator();
        StartWithFirmware(MakeFirmwareImage(300));
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        ConnectSerial();
        // The second click of the double-click reaches Browse while the first chooser is open and
        // only brings it forward.
        qt::DoubleClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE"));
        QPointer<QFileDialog> dialog;
        QTRY_VERIFY(!(dialog = m_app->Frame()->findChild<QFileDialog*>(QStringLiteral("firmwareFileDialog"))).isNull());
        QTRY_VERIFY(dialog->isVisible());
        // Exactly one chooser despite two clicks.
        QCOMPARE(m_app->Frame()->findChildren<QFileDialog*>(QStringLiteral("firmwareFileDialog")).size(), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
        // Escape must leave no modal widget behind that would block the main window.
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // The chooser names the listed files' types from their names: Qt's own would read each
    // file whose name does not settle its type, on the window thread.
    void theChooserTellsTypesFromNamesWithoutReadingTheFiles() {
        AddSimulator();
        StartWithFirmware(MakeFirmwareImage(300));
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        ConnectSerial();
        std::filesystem::create_directories(m_browseFolder);
        {
            // A picture's first bytes in a file without a suffix.
            std::ofstream out(m_browseFolder + "/dunvel-image", std::ios::binary);
            // The content suggests a picture, but the name has no suffix to tell it.
            out << "\x89PNG\r\n\x1a\n" << std::string(64, '\0');
        }
        QTest::mouseClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE"), Qt::LeftButton);
        QPointer<QFileDialog> dialog;
        QTRY_VERIFY(!(dialog = m_app->Frame()->findChild<QFileDialog*>(QStringLiteral("firmwareFileDialog"))).isNull());
        auto* files = dialog->findChild<QFileSystemModel*>();
        QVERIFY(files != nullptr);
        QModelIndex image;
        // The model fills in the background, so the wait repeats until the file is listed.
        QTRY_VERIFY((image = files->index(QString::fromStdString(m_browseFolder + "/dunvel-image"))).isValid());
        // Column 2 of the file system model holds the type; a plain "File" means the type came
        // from the name and not from the content.
        QTRY_COMPARE(files->data(image.siblingAtColumn(2)).toString(), QStringLiteral("File"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    }

    // A factory reset ends the connection and disables the pages; a chooser opened while its
    // acknowledgement was on its way still takes keys afterwards.
    void theChooserStillTakesKeysWhenTheConnectionEndsWhileItIsOpen() {
        auto& controller = AddSimulator();
        StartWithFirmware(MakeFirmwareImage(300));
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        ConnectSerial();
        // A slow line: the acknowledgement takes about a second.
        controller.Serial().SetBaud(110);
        int asked = 0;
        AnswerNextQuestion(QMessageBox::Yes, &asked);
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_FACTORYRESET"), Qt::LeftButton);
        QTRY_COMPARE(asked, 1);
        // Still enabled here proves the connection has not ended yet, so the chooser opens before
        // the pages are disabled.
        QVERIFY2(Child<QTabWidget>("tabControl")->isEnabled(), "the acknowledgement came too soon for the test");
        QTest::mouseClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE"), Qt::LeftButton);
        QPointer<QFileDialog> dialog;
        QTRY_VERIFY(!(dialog = m_app->Frame()->findChild<QFileDialog*>(QStringLiteral("firmwareFileDialog"))).isNull());
        QTRY_VERIFY(dialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!Form()->Session().IsConnected(), kConnectMs);
        QVERIFY(!Child<QTabWidget>("tabControl")->isEnabled());
        // The pages are disabled by now, yet the chooser above them must still be enabled to take
        // Escape.
        QVERIFY2(dialog->isEnabled(), "the chooser was disabled with the page under it");
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    }

    void aRecordRefusedFiveTimesEndsWithTheFailureBoxAndARearmedPage() {
        auto& controller = AddSimulator();
        // The simulated boot loader refuses record 1 five times, which ends the upload with a
        // failure.
        controller.BootLoader().RefuseRecord(1, 5);
        const std::string path = StartWithFirmware(MakeFirmwareImage(1000));
        ConnectSerial();
        ChooseFile(path);
        QTest::mouseClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_START"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Message() != nullptr, kUploadMs);
        QCOMPARE(Message()->icon(), QMessageBox::Critical);
        QVERIFY2(Message()->text().contains(KeyText("IDS_FWMSG_REASON_REPEATS")), qPrintable(Message()->text()));
        // The repeat reason and the number " 2 " must both appear in the failure message.
        QVERIFY2(Message()->text().contains(QStringLiteral(" 2 ")), qPrintable(Message()->text()));
        // Qt's own button text in the program's language, as the message's.
        const QString ok = Message()->button(QMessageBox::Ok)->text();
        // Qt's OK button must carry Hangul, so Qt's own translations follow the program's
        // language.
        QVERIFY2(testkit::HasHangul(ok), qPrintable(ok));
        QVERIFY2(Form()->Session().IsConnected(), "the connection stays");
        ExpectReadyFor(path);
        // After the failure the page is armed again for the same file and the bar is back at 0.
        QCOMPARE(Page()->Progress()->Pos(), 0);
    }

    void aFileThatIsNoFirmwareShowsTheErrorBoxAndStartStaysDisabled() {
        AddSimulator();
        Bytes file = MakeFirmwareImage(500);
        // Changing the last byte makes the logic reject the file as soon as it is chosen, before
        // any upload.
        file.back() = 0xDD;
        const std::string path = StartWithFirmware(file);
        ConnectSerial();
        ChooseFile(path);
        QTRY_VERIFY(Message() != nullptr);
        QCOMPARE(Message()->icon(), QMessageBox::Critical);
        QCOMPARE(Message()->text().toStdString(), TextBeforeLastBreak("IDS_FWMSG_FILE_ERROR"));
        QCOMPARE(Child<QLineEdit>("firmwarePath")->text(), QString());
        QVERIFY(!Child<QPushButton>("IDC_FIRMWARE_BUTTON_START")->isEnabled());
        QVERIFY(Child<QPushButton>("IDC_FIRMWARE_BUTTON_BROWSE")->isEnabled());
        // The path is cleared, start stays disabled, browse stays usable and the bar shows no
        // text.
        QCOMPARE(Page()->Progress()->ShownText(), QString());
    }

    void overTheNetworkThePageShowsStageThreeWithEverythingDisabled() {
        auto& controller = AddSimulator(false);
        StartWithFirmware(MakeFirmwareImage(500));
        QComboBox* box = Child<QComboBox>("connectionBox");
        // The typed address points the connection at the simulator's loopback UDP port.
        box->setEditText(QStringLiteral("127.0.0.1:%1").arg(controller.UdpPort()));
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Form()->Session().IsConnected(), kConnectMs);
        Child<QTabWidget>("tabControl")->setCurrentIndex(CMainForm::kTabFirmware);
        // Over the network the bar shows the third stage text and the page allows no upload, while
        // the firmware info is still read.
        QCOMPARE(Page()->Progress()->ShownText(), KeyText("IDC_PROGRESS_FWPROC3"));
        for (const char* name : {"firmwarePath", "IDC_FIRMWARE_BUTTON_BROWSE", "IDC_FIRMWARE_BUTTON_START"})
            QVERIFY2(!Child<QWidget>(name)->isEnabled(), name);
        QCOMPARE(Child<QLabel>("IDC_FIRMWARE_STATIC_INFO2")->text(), QStringLiteral("DUNVEL CONTROLLER  V2.4. 1 5"));
    }

    void closingTheWindowDuringAnUploadAsksFirst() {
        auto& controller = AddSimulator();
        // A large image keeps the upload running long enough for both close attempts.
        const std::string path = StartWithFirmware(MakeFirmwareImage(20000));
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        ConnectSerial();
        ChooseFile(path);
        QTest::mouseClick(Child<QPushButton>("IDC_FIRMWARE_BUTTON_START"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller.BootLoader().RecordsAcknowledged() >= 1, kUploadMs);
        int asked = 0;
        AnswerNextQuestion(QMessageBox::No, &asked);
        // Answering No refuses the close; the window stays and the upload goes on.
        QVERIFY(!m_app->Frame()->close());
        QCOMPARE(asked, 1);
        QVERIFY(m_app->Frame()->isVisible());
        const int acknowledged = controller.BootLoader().RecordsAcknowledged();
        // More than one further record acknowledged shows the upload really continued after the
        // refused close.
        QTRY_VERIFY_WITH_TIMEOUT(controller.BootLoader().RecordsAcknowledged() > acknowledged + 1, kUploadMs);
        QVERIFY(Page()->Logic().UploadRunning());
        AnswerNextQuestion(QMessageBox::Yes, &asked);
        QVERIFY(m_app->Frame()->close());
        QCOMPARE(asked, 2);
        // Without an upload the window closes without a question.
        m_app.reset();
        // A fresh start in the same folder, with no upload running.
        StartWithFirmware(MakeFirmwareImage(100));
        QVERIFY(m_app->Frame()->close());
        // The count stays 2: no question was asked this time.
        QCOMPARE(asked, 2);
    }
};

QTEST_MAIN(TabPageUPDATETest)
#include "TabPageUPDATETest.moc"
