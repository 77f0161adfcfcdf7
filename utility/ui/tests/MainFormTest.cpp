// Talvoset's window on Qt's offscreen platform, driven with real clicks against simulated
// controllers on pseudo-terminals and on UDP loopback.
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "common/LanguageText.h"
#include "common/RegistryFunc.h"
#include "common/StartupUtils.h"
#include "common/qt/QtDispatcher.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/config/NetworkFields.h"
#include "utility/form/SerialAccess.h"
#include "utility/form/UtilityLanguage.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/TempFolder.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"
#include "utility/ui/tests/WindowTestKit.h"

using namespace talvo;
using testkit::AnswerNextQuestion;
using testkit::KeyText;

namespace {

// Starts the whole application once per test case against simulated controllers and drives its
// window with real mouse and key events. The simulators run either on pseudo-terminal serial
// devices or on UDP loopback. The tests then check control texts, enablement, the stored language
// and the simulator's counters. Each case builds its simulators, registers their devices with
// UsePorts, calls Start and interacts; cleanup destroys the app before stopping the simulators.
// Controls are found by object name through Child, which aborts the run if a name is missing.
// kConnectMs bounds every wait for a search, a connection or an effect on the controller.
constexpr int kConnectMs = 30000;

// Options for a serial simulator. The tests use silent ones as ports on which a search never ends
// in a connection, either as decoys beside an answering controller or to keep a search running.
sim::SimulatorOptions Serial(bool silent) {
    sim::SimulatorOptions options;
    options.silent = silent;
    return options;
}

// Serial is turned off, so only UDP is simulated. The port actually used is read back with
// UdpPort() after Start rather than assumed from this value.
sim::SimulatorOptions NetworkOnly() {
    sim::SimulatorOptions options;
    options.serial = false;
    options.udpPort = 0;
    return options;
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
private:
    // Created in init and destroyed last in cleanup, so it spans exactly one test function.
    std::unique_ptr<testkit::CWindowTestState> m_state;
    // Held through unique_ptr so the references that AddSimulator hands out stay valid when the
    // vector reallocates on a later push_back.
    std::vector<std::unique_ptr<sim::CDunvelSimulator>> m_sims;
    // Recreated by Start; reset in cleanup, or mid-test to simulate a second program start.
    std::unique_ptr<CMainApp> m_app;

    // Starts the simulator before returning, so DevicePath() and UdpPort() are usable at once.
    sim::CDunvelSimulator& AddSimulator(sim::SimulatorOptions options) {
        m_sims.push_back(std::make_unique<sim::CDunvelSimulator>(options));
        m_sims.back()->Start();
        return *m_sims.back();
    }
    // Asks the registry for each device's number before setting the configured list.
    // aSerialConnectShowsThePortBesideItsDevice later reads the same number back through NumberOf
    // to check the port label.
    void UsePorts(const std::vector<std::string>& devices) {
        for (const auto& device : devices)
            CPortRegistry::Instance().NumberOf(device);
        CPortRegistry::Instance().SetConfiguredDevices(devices);
    }
    // The command line is set before the app is constructed and initialised, so arguments such as
    // /IP= are in place when InitInstance runs. A failed start ends the whole run through qFatal
    // instead of failing just one case.
    CMainApp& Start(const std::vector<std::string>& args = {}, const std::string& programFolder = std::string()) {
        SetCommandLine(args);
        m_app = std::make_unique<CMainApp>(programFolder);
        if (!m_app->InitInstance()) qFatal("start failed");
        return *m_app;
    }
    // Only valid after Start; it dereferences m_app without a check.
    CMainForm* Form() { return m_app->Frame()->Form(); }
    // Searches all descendants of the form by object name, so a renamed control aborts the run
    // loudly instead of producing a null dereference later.
    template <typename T> T* Child(const char* name) {
        T* child = Form()->findChild<T*>(QString::fromLatin1(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }

    // One answering controller on a serial port, and the window shown.
    sim::CDunvelSimulator& StartWithOneController() {
        // Not silent, so the search over the single configured port finds this controller.
        auto& controller = AddSimulator(Serial(false));
        UsePorts({controller.DevicePath()});
        Start();
        // Clicks are only sent once the frame is exposed.
        if (!QTest::qWaitForWindowExposed(m_app->Frame())) qFatal("the window was not shown");
        return controller;
    }
    // A click on Connect; true once the controller is connected.
    bool ConnectByClick() {
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        // qWaitFor keeps the event loop running while polling and returns false when kConnectMs
        // passes, so callers assert on the result.
        return QTest::qWaitFor([&] { return Form()->Session().IsConnected(); }, kConnectMs);
    }

private slots:
    // Qt Test calls init before and cleanup after every test function, so each case starts with
    // fresh state.
    void init() { m_state = std::make_unique<testkit::CWindowTestState>(); }
    void cleanup() {
        // The app goes first, while the simulators are still running, then the simulators, and the
        // test state last.
        m_app.reset();
        for (auto& sim : m_sims)
            sim->Stop();
        m_sims.clear();
        m_state.reset();
    }

    void startsAsAFixedWindowWithItsFolderTitleAndKoreanTexts() {
        CMainApp& app = Start();
        QVERIFY(QTest::qWaitForWindowExposed(app.Frame()));
        CMainFrm* frame = app.Frame();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Talvoset"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(frame->minimumSize(), frame->maximumSize());
        QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
        // Starting creates a temp folder under the data folder.
        QVERIFY(QFileInfo(QString::fromStdString(app.DataFolder() + "temp")).isDir());
        QCOMPARE(app.BoldFont().weight(), QFont::Bold);
        QCOMPARE(app.NormalFont().weight(), QFont::Normal);
        // The normal font's family must be one that is actually installed, not an unresolved name.
        QVERIFY(QFontDatabase::families().contains(app.NormalFont().family()));
        // No stored language: Korean, selected in the box.
        QCOMPARE(Child<QComboBox>("languageBox")->currentText(), QStringLiteral("Korean"));
        QCOMPARE(Child<QPushButton>("IDC_BUTTON_FACTORYRESET")->text(), KeyText("IDC_BUTTON_FACTORYRESET"));
        QCOMPARE(Child<QComboBox>("connectionBox")->currentText(), QStringLiteral("SERIAL"));
        QVERIFY(Child<QComboBox>("connectionBox")->isEnabled());
        // Without a controller the pages are disabled, while the connection box and factory reset
        // stay usable.
        QVERIFY(!Child<QTabWidget>("tabControl")->isEnabled());
        QVERIFY(Child<QPushButton>("IDC_BUTTON_FACTORYRESET")->isEnabled());
        // Export and import of all settings are shown, usable once a controller is connected.
        for (const char* button : {"IDC_BUTTON_SAVE", "IDC_BUTTON_LOAD"}) {
            QVERIFY(!Child<QPushButton>(button)->isHidden());
            QVERIFY(!Child<QPushButton>(button)->isEnabled());
        }
        QTabWidget* tabs = Child<QTabWidget>("tabControl");
        // Five tabs, whose object names and texts follow CMainForm::kTabKeys in order.
        QCOMPARE(tabs->count(), 5);
        for (int tab = 0; tab < 5; ++tab) {
            QCOMPARE(tabs->widget(tab)->objectName(), QString::fromLatin1(CMainForm::kTabKeys[tab]));
            QCOMPARE(tabs->tabText(tab), KeyText(CMainForm::kTabKeys[tab]));
        }
        // The extension tab exists but stays hidden.
        QVERIFY(!tabs->isTabVisible(CMainForm::kTabExtension));
        QCOMPARE(tabs->currentIndex(), static_cast<int>(CMainForm::kTabBasic)); // pages put in place keep the first tab
    }

    void anAddressOnTheCommandLineIsSelectedAndConnectsWithoutAClick() {
        sim::CDunvelSimulator& controller = AddSimulator(NetworkOnly());
        const QString address = QStringLiteral("127.0.0.1:%1").arg(controller.UdpPort());
        // The address given with /IP= is selected and connected at start, without a click.
        Start({"/IP=" + address.toStdString()});
        QTRY_VERIFY_WITH_TIMEOUT(Form()->Session().IsConnected(), kConnectMs);
        QCOMPARE(Child<QComboBox>("connectionBox")->currentText(), address);
        // The box then holds two entries, SERIAL and the added address.
        QCOMPARE(Child<QComboBox>("connectionBox")->count(), 2);
        // The box is locked while connected.
        QVERIFY(!Child<QComboBox>("connectionBox")->isEnabled());
        QTRY_VERIFY(Child<QTabWidget>("tabControl")->isEnabled());
        // The status line says where the controller is and which firmware it runs.
        const QString status = Child<QLabel>("statusLine")->text();
        // Only the part of IDS_MSG_CONNECTED before its first '%' placeholder is compared, so the
        // check does not depend on the values filled in.
        QVERIFY2(status.startsWith(KeyText("IDS_MSG_CONNECTED").left(KeyText("IDS_MSG_CONNECTED").indexOf('%'))),
                 qPrintable(status));
        // The simulator's firmware reports a version beginning with "V2.".
        QVERIFY2(status.contains(address) && status.contains(QStringLiteral("V2.")), qPrintable(status));
    }

    void aClickDuringTheSerialSearchCancelsItAndReenablesTheBox() {
        // Both ports are silent, so the search cannot finish on its own and is still running when
        // the second click comes.
        auto& first = AddSimulator(Serial(true));
        auto& second = AddSimulator(Serial(true));
        UsePorts({first.DevicePath(), second.DevicePath()});
        Start();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        QPushButton* connect = Child<QPushButton>("IDC_BUTTON_CONNECT");
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(!Child<QComboBox>("connectionBox")->isEnabled());
        QCOMPARE(Child<QLabel>("statusLine")->text(), KeyText("IDS_MSG_SEARCH"));
        // The first simulator has had at least one readAll, proof that the search reached the
        // ports.
        QTRY_VERIFY_WITH_TIMEOUT(first.Controller().Counters().readAlls >= 1, kConnectMs);
        // While searching, the port label shows whichever of the two devices is being probed.
        QVERIFY(Child<QLabel>("portLabel")->text().contains(QString::fromStdString(first.DevicePath())) ||
                Child<QLabel>("portLabel")->text().contains(QString::fromStdString(second.DevicePath())));
        // The second click on the same button cancels the search.
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(Child<QComboBox>("connectionBox")->isEnabled());
        QCOMPARE(Child<QLabel>("statusLine")->text(), QString());
        QCOMPARE(Child<QLabel>("portLabel")->text(), QString());
        // After cancelling no serial link remains in the session.
        QCOMPARE(Form()->Session().SerialLink(), nullptr);
    }

    void aSerialConnectShowsThePortBesideItsDevice() {
        auto& silent = AddSimulator(Serial(true));
        // The silent port is listed first, so the search has to pass it before reaching the
        // answering controller.
        auto& controller = AddSimulator(Serial(false));
        UsePorts({silent.DevicePath(), controller.DevicePath()});
        Start();
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Form()->Session().IsConnected(), kConnectMs);
        const int port = CPortRegistry::Instance().NumberOf(controller.DevicePath());
        // Expected label, for example "COM3 — /dev/pts/5" if the registry numbered the device 3
        // and its path were /dev/pts/5.
        QCOMPARE(Child<QLabel>("portLabel")->text(),
                 QStringLiteral("COM%1 \u2014 %2").arg(port).arg(QString::fromStdString(controller.DevicePath())));
        QVERIFY(Child<QTabWidget>("tabControl")->isEnabled());
        // The pages show the controller's record; its settings can go to a file and back.
        QCOMPARE(Child<QLineEdit>("IDC_PROJ_EDIT_NAME")->text(), QStringLiteral("SIM PROJECTOR"));
        QVERIFY(Child<QCheckBox>("IDC_PAD_CHECK_BEEP")->isChecked());
        QCOMPARE(Child<QLineEdit>("IDC_SYSETH_EDIT_MAC6")->text(), QStringLiteral("30"));
        QVERIFY(Child<QPushButton>("IDC_BUTTON_SAVE")->isEnabled());
        QVERIFY(Child<QPushButton>("IDC_BUTTON_LOAD")->isEnabled());
        // Disconnect: the text for two seconds, then an empty line.
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>("statusLine")->text(), KeyText("IDS_MSG_DISCONNECT"));
        QVERIFY(!Child<QTabWidget>("tabControl")->isEnabled());
        // On disconnect the pages are emptied as well as disabled, so the beep box is unchecked.
        QVERIFY(!Child<QPushButton>("IDC_BUTTON_SAVE")->isEnabled());
        QVERIFY(!Child<QCheckBox>("IDC_PAD_CHECK_BEEP")->isChecked());
        QVERIFY(Child<QComboBox>("connectionBox")->isEnabled());
        // The disconnect text clears by itself; the 10 s timeout leaves room beyond the two
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(Child<QLabel>("statusLine")->text(), QString(), 10000);
    }

    void factoryResetWhileDisconnectedSearchesAsksAndNoLeavesTheControllerConnected() {
        auto& silent = AddSimulator(Serial(true));
        auto& controller = AddSimulator(Serial(false));
        UsePorts({silent.DevicePath(), controller.DevicePath()});
        Start();
        int asked = 0;
        // The answer is armed before the click because the question is modal and would block the
        // click.
        AnswerNextQuestion(QMessageBox::No, &asked);
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_FACTORYRESET"), Qt::LeftButton);
        // Factory reset while disconnected starts the same serial search as Connect.
        QCOMPARE(Child<QLabel>("statusLine")->text(), KeyText("IDS_MSG_SEARCH"));
        QTRY_VERIFY_WITH_TIMEOUT(asked == 1, kConnectMs);
        QTRY_VERIFY_WITH_TIMEOUT(Child<QTabWidget>("tabControl")->isEnabled(), kConnectMs);
        QVERIFY(Form()->Session().IsConnected());
        // Answering No leaves the found controller connected and the reset counter at zero.
        QCOMPARE(controller.Controller().Counters().factoryResets, 0);
    }

    void firmwareVersionZeroKeepsThePagesDisabled() {
        auto& controller = AddSimulator(Serial(false));
        // A major version of 0 still connects, as the status line shows V0.3, but the pages stay
        // disabled.
        controller.Controller().SetFirmwareVersion({0, 3, 0, 1});
        UsePorts({controller.DevicePath()});
        Start();
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Form()->Session().IsConnected(), kConnectMs);
        QVERIFY(Child<QLabel>("statusLine")->text().contains(QStringLiteral("V0.3")));
        QVERIFY(!Child<QTabWidget>("tabControl")->isEnabled());
        QVERIFY(!Form()->Page(CMainForm::kTabBasic)->isEnabled());
    }

    void withoutLanguageFilesTheBoxIsEmptyAndTheKoreanTextsRemain() {
        testkit::CTempFolder empty;
        // An empty temporary folder as program folder holds no language files.
        Start({}, empty.Path());
        QCOMPARE(Child<QComboBox>("languageBox")->count(), 0);
        // With no files the built-in Korean texts stay on the controls.
        QCOMPARE(Child<QPushButton>("IDC_BUTTON_CONNECT")->text(), QStringLiteral("연결 / 해제"));
        QCOMPARE(Child<QPushButton>("IDC_BUTTON_FACTORYRESET")->text(), QStringLiteral("공장 초기화"));
        QCOMPARE(Child<QTabWidget>("tabControl")->tabText(CMainForm::kTabBasic), QStringLiteral("기본 설정"));
        QCOMPARE(Child<QTabWidget>("tabControl")->tabText(CMainForm::kTabFirmware), QStringLiteral("펌웨어 업데이트"));
    }

    void aLanguageChangeRelabelsEveryControlAndIsStored() {
        Start();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        QComboBox* languages = Child<QComboBox>("languageBox");
        QCOMPARE(languages->currentText(), QStringLiteral("Korean"));
        const QString koreanConnect = Child<QPushButton>("IDC_BUTTON_CONNECT")->text();
        // Counts languageApplied emissions; exactly one is expected per change.
        QSignalSpy applied(Form(), &CMainForm::languageApplied);
        languages->setFocus();
        // Key_Up selects the previous entry, which with sorted names is English.
        QTest::keyClick(languages, Qt::Key_Up); // "English" sorts before "Korean"
        QCOMPARE(languages->currentText(), QStringLiteral("English"));
        QCOMPARE(applied.count(), 1);
        for (const char* key : {"IDC_BUTTON_CONNECT", "IDC_BUTTON_FACTORYRESET", "IDC_BUTTON_SAVE", "IDC_BUTTON_LOAD"})
            QCOMPARE(Child<QPushButton>(key)->text(), KeyText(key));
        QVERIFY(Child<QPushButton>("IDC_BUTTON_CONNECT")->text() != koreanConnect);
        QCOMPARE(Child<QPushButton>("IDC_BUTTON_CONNECT")->text(), QStringLiteral("Connect / Disconnect"));
        for (int tab = 0; tab < 5; ++tab)
            QCOMPARE(Child<QTabWidget>("tabControl")->tabText(tab), KeyText(CMainForm::kTabKeys[tab]));
        // The choice is stored under kUtilityLanguageKey and kUtilityLanguageValue in the machine
        // registry root.
        CRegistryFunc machine(RegistryRoot::LocalMachine, true);
        QVERIFY(machine.OpenKey(kUtilityLanguageKey));
        std::string stored;
        QVERIFY(machine.ReadString(kUtilityLanguageValue, stored));
        QCOMPARE(QString::fromStdString(stored), QStringLiteral("English"));
        // The next start comes up in English.
        m_app.reset();
        // A second app in the same test reads the stored language and comes up in English.
        Start();
        QCOMPARE(Child<QComboBox>("languageBox")->currentText(), QStringLiteral("English"));
        QCOMPARE(Child<QPushButton>("IDC_BUTTON_FACTORYRESET")->text(), QStringLiteral("Factory Reset"));
    }

    void factoryResetWhileConnectedAsksInKoreanAndSaysWhereTheBackupIs() {
        auto& controller = StartWithOneController();
        QVERIFY(ConnectByClick());
        {
            // CModalSteps answers modal boxes in the given order and records each question's text
            // in asked.
            testkit::CModalSteps steps({testkit::CModalSteps::Answer(QMessageBox::No)});
            QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_FACTORYRESET"), Qt::LeftButton);
            QVERIFY(steps.Done());
            // The question is the IDC_MSG_FACTORYRESET text up to its last newline; the text after
            // that newline is not part of it.
            QCOMPARE(steps.asked.front(), KeyText("IDC_MSG_FACTORYRESET").left(KeyText("IDC_MSG_FACTORYRESET").lastIndexOf('\n')));
        }
        QVERIFY(Form()->Session().IsConnected());
        {
            // Qt's own button texts follow the language: Korean Yes and No.
            testkit::CModalSteps steps({testkit::CModalSteps::Answer(QMessageBox::Yes)});
            QStringList buttons;
            // mouseClick returns only after the modal box closes, so a 5 ms timer reads the button
            // texts from inside the box's own event loop.
            QTimer look;
            connect(&look, &QTimer::timeout, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // The buttons.isEmpty() check makes only the first sighting of the box count, so
                // the list holds exactly Yes and No.
                if (box && buttons.isEmpty())
                    buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
            });
            look.start(5);
            QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_FACTORYRESET"), Qt::LeftButton);
            QVERIFY(steps.Done());
            QCOMPARE(buttons.size(), 2);
            for (const QString& text : buttons)
                QVERIFY2(testkit::HasHangul(text), qPrintable(buttons.join('|')));
        }
        // Yes sends the reset; the controller counts one, and the connection then ends.
        QTRY_COMPARE_WITH_TIMEOUT(controller.Controller().Counters().factoryResets, 1, kConnectMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Form()->Session().IsConnected(), kConnectMs);
        QMessageBox* told = nullptr;
        // An information box names the backup written before the reset; the file must exist and
        // its path must appear in the text.
        QTRY_VERIFY((told = Form()->findChild<QMessageBox*>(QStringLiteral("informationBox"))) != nullptr);
        const QString backup = QString::fromStdString(Form()->Logic().LastBackup());
        QVERIFY(!backup.isEmpty());
        QVERIFY(QFileInfo::exists(backup));
        QVERIFY2(told->text().contains(backup), qPrintable(told->text()));
    }

    // A factory reset ends the connection and disables the pages; the protocol file chooser
    // opened from the projector page while the acknowledgement was on its way still takes keys.
    void aChooserOpenedFromAPageStillTakesKeysWhenTheConnectionEnds() {
        auto& controller = StartWithOneController();
        QVERIFY(ConnectByClick());
        QTRY_VERIFY(Child<QTabWidget>("tabControl")->isEnabled());
        QTabBar* tabs = Child<QTabWidget>("tabControl")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(CMainForm::kTabProjector).center());
        QPushButton* exportButton = Child<QPushButton>("IDC_PROJ_BUTTON_FILEEXPORT");
        QTRY_VERIFY(exportButton->isVisible() && exportButton->isEnabled());
        // A slow line: the reset's acknowledgement takes about a second.
        controller.Serial().SetBaud(110);
        int asked = 0;
        AnswerNextQuestion(QMessageBox::Yes, &asked);
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_FACTORYRESET"), Qt::LeftButton);
        QTRY_COMPARE(asked, 1);
        // Guards the test's own timing: if the connection had already ended, the chooser would
        // open on a disabled page.
        QVERIFY2(Form()->Session().IsConnected(), "the acknowledgement came too soon for the test");
        bool enabledAfterTheEnd = false;
        bool closed = false;
        QTimer watch;
        // Every 20 ms: once a file dialog is modal and the connection has ended, records whether
        // it is still enabled and closes it once with Escape.
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || Form()->Session().IsConnected() || closed) return;
            enabledAfterTheEnd = dialog->isEnabled();
            QTest::keyClick(dialog, Qt::Key_Escape);
            closed = true;
        });
        watch.start(20);
        // Safety net that closes any modal widget after kConnectMs, so a stuck chooser cannot hang
        // the run.
        QTimer::singleShot(kConnectMs, this, [] {
            if (QWidget* open = QApplication::activeModalWidget()) open->close();
        });
        // Opens the protocol file chooser modally; the click returns only after the watch closes
        // it.
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QVERIFY2(closed, "the chooser was not open when the connection ended");
        QVERIFY2(enabledAfterTheEnd, "the chooser was disabled with the page under it");
        QVERIFY(!Form()->Session().IsConnected());
    }

    void networkEditsAreAskedAboutBeforeLeavingThePageDisconnectingOrClosing() {
        auto& controller = AddSimulator(Serial(false));
        UsePorts({controller.DevicePath()});
        Start();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        // The frame must be the active window for typed keys to reach the focused line edit.
        m_app->Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->Frame()));
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Child<QTabWidget>("tabControl")->isEnabled(), kConnectMs);
        QTabBar* tabs = Child<QTabWidget>("tabControl")->tabBar();
        // Switches to the network page and replaces the IP field's whole text with the given keys.
        auto typeIp = [&](const char* text) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CMainForm::kTabNetwork).center());
            auto* ip = Child<QLineEdit>("IDC_IPCONF_IPADDR");
            ip->setFocus();
            ip->selectAll();
            QTest::keyClicks(ip, text);
        };
        // Leaving the page: discard shows the record again.
        typeIp("192.0.2.88");
        {
            testkit::CModalSteps steps({testkit::CModalSteps::Answer(QMessageBox::Discard)});
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CMainForm::kTabBasic).center());
            QVERIFY(steps.Done());
            // The question names the changed section, through the text of
            // IDS_MSG_SECTION_ADDRESSES.
            QVERIFY2(steps.asked[0].contains(KeyText("IDS_MSG_SECTION_ADDRESSES")), qPrintable(steps.asked[0]));
        }
        QCOMPARE(Child<QTabWidget>("tabControl")->currentIndex(), static_cast<int>(CMainForm::kTabBasic));
        // Discard restores the record's address and lets the tab change go ahead.
        QCOMPARE(Child<QLineEdit>("IDC_IPCONF_IPADDR")->text(), QStringLiteral("192.0.2.50"));
        // An address that cannot be stored keeps the operator on the page.
        typeIp("192.0.2.300");
        {
            testkit::CModalSteps steps({testkit::CModalSteps::Answer(QMessageBox::Apply)});
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CMainForm::kTabBasic).center());
            QVERIFY(steps.Done());
        }
        // The failed apply cancels the tab change and shows a message on the page, which is closed
        // before going on.
        QCOMPARE(Child<QTabWidget>("tabControl")->currentIndex(), static_cast<int>(CMainForm::kTabNetwork));
        QTRY_VERIFY(testkit::PageMessageOf(*Form()) != nullptr);
        testkit::ClosePageMessage(*Form());
        // Disconnecting: apply writes the address first.
        typeIp("192.0.2.89");
        {
            testkit::CModalSteps steps({testkit::CModalSteps::Answer(QMessageBox::Apply)});
            // The Connect button also asks; Apply writes the address and then disconnects.
            QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
            QVERIFY(steps.Done());
        }
        QVERIFY(!Form()->Session().IsConnected());
        // The simulator's record eventually holds the applied address.
        QTRY_COMPARE_WITH_TIMEOUT(controller.Controller().Record().Address(RecordBlock::NETWORK, CNetworkFields::kIp),
                                  (Ipv4{192, 0, 2, 89}), kConnectMs);
        // Closing: asked too; discard closes.
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Child<QTabWidget>("tabControl")->isEnabled(), kConnectMs);
        typeIp("192.0.2.90");
        {
            testkit::CModalSteps steps({testkit::CModalSteps::Answer(QMessageBox::Discard)});
            // close() returns true because Discard lets the window close.
            QVERIFY(m_app->Frame()->close());
            QVERIFY(steps.Done());
        }
    }

    void theFrameFitsTheFormAfterTheLanguageChanges() {
        Start();
        CMainFrm* frame = m_app->Frame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QComboBox* languages = Child<QComboBox>("languageBox");
        languages->setFocus();
        // Switches to English, back to Korean and to English again, checking the layout after each
        // switch.
        for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Up}) { // English, Korean, English
            QTest::keyClick(languages, static_cast<Qt::Key>(key));
            // Lets the relayout run before geometry is read.
            QApplication::processEvents();
            const QRect box = Child<QComboBox>("connectionBox")->geometry();
            for (const char* name : {"IDC_BUTTON_CONNECT", "IDC_BUTTON_SAVE", "IDC_BUTTON_LOAD", "IDC_BUTTON_FACTORYRESET"}) {
                QPushButton* button = Child<QPushButton>(name);
                // The button's rectangle in frame coordinates must lie fully inside the frame.
                const QRect shown(button->mapTo(frame, QPoint(0, 0)), button->size());
                QVERIFY2(frame->rect().contains(shown), name);
                QVERIFY2(button->width() >= button->sizeHint().width(), name); // no text cut off
                // No button may overlap the connection box; on failure the message prints both
                // rectangles and the frame size.
                QVERIFY2(!button->geometry().intersects(box),
                         qPrintable(QStringLiteral("%1: %2,%3 %4x%5 box %6,%7 %8x%9 frame %10x%11")
                                        .arg(QString::fromLatin1(name))
                                        .arg(button->x()).arg(button->y()).arg(button->width()).arg(button->height())
                                        .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                        .arg(frame->width()).arg(frame->height())));
            }
            // After each change the frame is sized to its size hint, grown to at least its minimum
            // size hint.
            QCOMPARE(frame->size(), frame->sizeHint().expandedTo(frame->minimumSizeHint()));
        }
    }

    void disabledPagesLookDisabled() {
        auto& controller = AddSimulator(Serial(false));
        UsePorts({controller.DevicePath()});
        Start();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        // The header of the basic page in its own blue only while the page is usable.
        auto blueDots = [&] {
            const QImage image = Child<QLabel>("IDC_PAGEDEF_HEADER")->grab().toImage();
            int blue = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    blue += c.blue() - c.red() > 80;
                }
            return blue;
        };
        QVERIFY(!Form()->Page(CMainForm::kTabBasic)->isEnabled());
        QCOMPARE(blueDots(), 0);
        QTest::mouseClick(Child<QPushButton>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Child<QTabWidget>("tabControl")->isEnabled(), kConnectMs);
        // Once connected the header is drawn in blue, with more than 20 such pixels.
        QVERIFY(blueDots() > 20);
    }

    void theSerialAccessWarningNamesTheDevicesGroupAndIsNotStackedByRepeatedClicks() {
        // A serial device (a simulator's terminal) of the group dialout that this (pretended)
        // user is no member of.
        const std::string device = AddSimulator(Serial(true)).DevicePath();
        const gid_t dialout = 20;
        QCOMPARE(::chown(device.c_str(), 0, dialout), 0);
        QCOMPARE(::chmod(device.c_str(), 0660), 0);
        UsePorts({device});
        Start();
        // Replaces the credentials used for the serial access check with a user and group outside
        // group 20.
        Form()->Logic().SetSerialCredentials([] {
            SerialCredentials who;
            who.uid = 1000;
            who.gid = 1000;
            who.userName = "tech";
            return who;
        });
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        QPushButton* connect = Child<QPushButton>("IDC_BUTTON_CONNECT");
        // Three search-and-cancel pairs, each of which could raise the warning.
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(connect, Qt::LeftButton); // search
            QTest::mouseClick(connect, Qt::LeftButton); // cancel
        }
        int shown = 0;
        QMessageBox* warning = nullptr;
        for (QMessageBox* box : Form()->findChildren<QMessageBox*>(QStringLiteral("warningBox")))
            if (box->isVisible()) ++shown, warning = box;
        QCOMPARE(shown, 1);
        // The warning names the device followed by its group in parentheses, with the group name
        // resolved through GroupName.
        QVERIFY2(warning->text().contains(QString::fromStdString(device) + QStringLiteral(" (") +
                                          QString::fromStdString(GroupName(dialout)) + QLatin1Char(')')),
                 qPrintable(warning->text()));
        // It also gives the usermod command for that group.
        QVERIFY2(warning->text().contains(QStringLiteral("usermod -aG ") + QString::fromStdString(GroupName(dialout))),
                 qPrintable(warning->text()));
        // The owning user is not mentioned, only the group.
        QVERIFY2(!warning->text().contains(QStringLiteral("root")), qPrintable(warning->text()));
    }

    void aWindowMovedCloseToTheWorkAreaEdgeSnapsOntoIt() {
        Start();
        CMainFrm* frame = m_app->Frame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QRect work = frame->screen()->availableGeometry();
        // An offset of 9 and 4 pixels from the work area's corner snaps the window onto the
        // corner.
        frame->move(work.left() + 9, work.top() + 4);
        // QTRY retries because the snap does not have to happen within move() itself.
        QTRY_COMPARE(frame->frameGeometry().topLeft(), work.topLeft());
        // 40 and 30 pixels away is far enough that the window stays where it was put.
        frame->move(work.left() + 40, work.top() + 30);
        QTRY_COMPARE(frame->frameGeometry().topLeft(), QPoint(work.left() + 40, work.top() + 30));
    }
};

// Generates main, which creates the application object and runs every private slot as a test; the
// moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
