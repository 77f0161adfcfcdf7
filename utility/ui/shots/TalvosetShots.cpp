// talvoset-shots: renders Talvoset's window to PNG files, idle, searching and connected, its
// questions (factory reset, network edits not applied, a protocol file with problems), and
// its firmware page with no file, ready, uploading, over the network and after a failed
// upload, in Korean and English, against simulated controllers on pseudo-terminals and UDP
// loopback.
//   talvoset-shots OUTPUT_FOLDER
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "common/RegistryFunc.h"
#include "common/StartupUtils.h"
#include "common/qt/UiDriver.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/firmware/tests/FirmwareImages.h"
#include "utility/ui/firmware/TabPageUPDATE.h"
#include "utility/form/UtilityLanguage.h"
#include "utility/link/PortRegistry.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"
#include "utility/ui/ProgTextCtrl.h"

using namespace talvo;

namespace {

// Polls the condition until it holds, returning true, or until more than timeoutMs have passed,
// returning false. Between checks it handles pending events for up to 20 ms and then waits 10 ms,
// so the window and the simulators' traffic keep moving.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The clock is read only after a failed check, so the condition is always tried at least
        // once, even with a timeout of zero.
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

// Writes the language name under the machine-wide key. The value is written only if the key could
// be created, and the result is false if either step fails. main calls it before creating each
// language's windows and ignores the result.
bool StoreLanguage(const std::string& name) {
    CRegistryFunc machine(RegistryRoot::LocalMachine, false);
    return machine.CreateKey(kUtilityLanguageKey) && machine.WriteString(kUtilityLanguageValue, name);
}

// Grabs the whole main frame as an image and saves it as folder/name.png. It prints whether the
// file was written and returns that result, so callers count a failure as !Save.
bool Save(CMainApp& app, const QString& folder, const QString& name) {
    // Pending paints and layout are handled first, so the grab shows the latest state rather than
    // the previous frame.
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = app.Frame()->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return saved;
}

bool SaveWidget(QWidget* widget, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A null widget gives false without a grab, for example when a message box never appeared and
    // the caller passes on the null it found.
    const bool saved = widget && widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return saved;
}

// While a click runs, the question box it puts up is saved and answered with the button.
bool SaveQuestion(const std::function<void()>& click, QMessageBox::StandardButton answer, const QString& folder,
                  const QString& name) {
    bool saved = false;
    bool seen = false;
    // The timer can only fire while click() keeps events flowing, for example inside a modal box's
    // own loop. The timer is destroyed when this function returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only the first box named questionBox is taken. Other modal widgets, and any later
        // question, are left alone.
        if (seen || !box || box->objectName() != QStringLiteral("questionBox")) return;
        seen = true;
        saved = SaveWidget(box, folder, name);
        // Answering closes the box, which lets click() return.
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    poll.start(20);
    click();
    if (!seen) std::fprintf(stderr, "talvoset-shots: no question for %s\n", name.toLocal8Bit().constData());
    return saved;
}

// While a click runs, the path is typed into the file dialog it opens, as an operator would.
void ChooseInFileDialog(const std::function<void()>& click, const QString& path) {
    QTimer poll;
    bool typed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Waits until the dialog is visible before typing, because a dialog can be the active
        // modal widget before it is shown.
        if (typed || !dialog || !dialog->isVisible()) return;
        typed = true;
        qt::ChooseFileName(path)(dialog);
    });
    poll.start(20);
    click();
    if (!typed) std::fprintf(stderr, "talvoset-shots: no file dialog for %s\n", path.toLocal8Bit().constData());
}

void ShowTab(CMainApp& app, int tab) {
    QTabBar* bar = app.Frame()->Form()->TabControl()->tabBar();
    // Clicks the middle of the tab's rectangle, as a mouse would, rather than setting the index.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

// Connected: the factory-reset question, the question about network edits not applied
// (before disconnecting), and the question about a protocol file that lacks commands and
// holds a token that cannot be sent.
int QuestionShots(CMainApp& app, const QString& out, const QString& suffix, const QString& files) {
    int failures = 0;
    CMainForm* form = app.Frame()->Form();
    // Looks up a push button by object name. It gives null if the form has no such button.
    auto button = [&](const char* name) { return form->findChild<QPushButton*>(QString::fromLatin1(name)); };
    // The reset question is answered No, so the connected session and its settings stay as they
    // are for the shots that follow.
    failures += !SaveQuestion([&] { QTest::mouseClick(button("IDC_BUTTON_FACTORYRESET"), Qt::LeftButton); },
                              QMessageBox::No, out, QStringLiteral("talvoset-question-reset") + suffix);

    ShowTab(app, CMainForm::kTabProjector);
    const QString protocol = files + QStringLiteral("/hall-b.ini");
    // POWER_OFF holds the token XY, which is not a hexadecimal byte. That token is what the import
    // question reports.
    std::ofstream(protocol.toStdString(), std::ios::trunc)
        << "[PROJECTOR]\nSERIAL_INFO=19200,8,1,0\nPOWER_ON=02 50 4F 4E 03\nPOWER_OFF=02 50 XY 46 03\n";
    // The file-dialog poller is nested inside the question poller, so both timers run during the
    // same import click: one types the path and the other catches the question that follows. The
    // question is answered No.
    failures += !SaveQuestion(
        [&] {
            ChooseInFileDialog([&] { QTest::mouseClick(button("IDC_PROJ_BUTTON_FILEIMPORT"), Qt::LeftButton); },
                               protocol);
        },
        QMessageBox::No, out, QStringLiteral("talvoset-question-import") + suffix);

    ShowTab(app, CMainForm::kTabNetwork);
    auto* ip = form->findChild<QLineEdit*>(QStringLiteral("IDC_IPCONF_IPADDR"));
    QTest::mouseClick(ip, Qt::LeftButton);
    QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
    // The address is only typed, not applied. That leaves an unapplied network edit on the page
    // for the next shot and question.
    QTest::keyClicks(ip, QStringLiteral("192.0.2.88"));
    failures += !Save(app, out, QStringLiteral("talvoset-network-edited") + suffix);
    // Clicking Connect while connected raises the question about unapplied edits, which is
    // answered Discard.
    failures += !SaveQuestion([&] { QTest::mouseClick(button("IDC_BUTTON_CONNECT"), Qt::LeftButton); },
                              QMessageBox::Discard, out, QStringLiteral("talvoset-question-unapplied") + suffix);
    return failures;
}

// A firmware file of 128-byte records in the program's firmware folder.
std::string WriteFirmware(const QString& programFolder, size_t dataBytes) {
    // Each call writes to the same path and truncates it, so the file holds only the latest image.
    QDir().mkpath(programFolder + QStringLiteral("/firmware"));
    const std::string path = (programFolder + QStringLiteral("/firmware/dunvel-v2.5.0.bin")).toStdString();
    const std::vector<uint8_t> file = testkit::MakeFirmwareImage(dataBytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

// The firmware page: no file, ready and uploading over the serial line, then the failure
// message of an upload the controller refuses, and the page over the network.
int FirmwareShots(const QString& out, const QString& suffix, const QString& programFolder,
                  sim::CDunvelSimulator& controller, sim::CDunvelSimulator& refusing, sim::CDunvelSimulator& network) {
    int failures = 0;
    const std::string firmware = WriteFirmware(programFolder, 6000);
    // The configured devices must be set before the app is built, because the port search uses
    // them. The app is returned in a unique_ptr, so each block below destroys its window before
    // the next block starts.
    auto start = [&](const std::vector<std::string>& devices) {
        CPortRegistry::Instance().SetConfiguredDevices(devices);
        auto app = std::make_unique<CMainApp>(programFolder.toStdString());
        app->InitInstance();
        QTest::qWaitForWindowExposed(app->Frame());
        return app;
    };
    auto connectAndShowPage = [&](CMainApp& app) {
        auto* connect = app.Frame()->Form()->findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_CONNECT"));
        QTest::mouseClick(connect, Qt::LeftButton);
        const bool connected = WaitFor([&] { return app.Frame()->Form()->Session().IsConnected(); }, 30000);
        if (!connected) std::fprintf(stderr, "talvoset-shots: the simulated controller did not answer\n");
        // The firmware tab is selected directly, and even if the connection failed, so that the
        // page is still shot.
        app.Frame()->Form()->TabControl()->setCurrentIndex(CMainForm::kTabFirmware);
        return connected;
    };
    {
        auto app = start({controller.DevicePath()});
        failures += !connectAndShowPage(*app);
        failures += !Save(*app, out, QStringLiteral("talvoset-firmware-nofile") + suffix);
        CTabPageUPDATE* page = app->Frame()->FirmwarePage();
        // The file is chosen through the page's logic, without a dialog.
        page->Logic().ChooseFile(firmware);
        failures += !Save(*app, out, QStringLiteral("talvoset-firmware-ready") + suffix);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("IDC_FIRMWARE_BUTTON_START")), Qt::LeftButton);
        // Multiplying before dividing keeps the threshold in whole numbers. For example, Upper 47
        // gives 94 / 5 = 18, so the shot waits until Pos reaches 18.
        const int shownAt = page->Progress()->Upper() * 2 / 5;
        failures += !WaitFor([&] { return page->Progress()->Pos() >= shownAt; }, 30000);
        failures += !Save(*app, out, QStringLiteral("talvoset-firmware-uploading") + suffix);
        // The upload runs to its end, so the controller leaves its boot loader for the next start.
        failures += !WaitFor([&] { return !page->Logic().UploadRunning(); }, 30000);
    }
    {
        // The refusal is set before the app starts, so it is already in place when the upload
        // reaches the controller.
        refusing.BootLoader().RefuseRecord(20, 5);
        auto app = start({refusing.DevicePath()});
        failures += !connectAndShowPage(*app);
        CTabPageUPDATE* page = app->Frame()->FirmwarePage();
        page->Logic().ChooseFile(firmware);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("IDC_FIRMWARE_BUTTON_START")), Qt::LeftButton);
        QMessageBox* box = nullptr;
        failures +=
            !WaitFor([&] { return (box = page->window()->findChild<QMessageBox*>(QStringLiteral("firmwareMessage"))); }, 60000);
        failures += !SaveWidget(box, out, QStringLiteral("talvoset-firmware-failed") + suffix);
    }
    {
        // No configured devices here. The connection comes from the loopback address typed into
        // the connection box instead.
        auto app = start({});
        auto* box = app->Frame()->Form()->findChild<QComboBox*>(QStringLiteral("connectionBox"));
        // The simulator was started with UDP port 0, so the port in use is read from the simulator
        // rather than fixed here.
        box->setEditText(QStringLiteral("127.0.0.1:%1").arg(network.UdpPort()));
        // This time the file is chosen before connecting, so the network shot shows the page with
        // a file already loaded.
        app->Frame()->FirmwarePage()->Logic().ChooseFile(firmware);
        failures += !connectAndShowPage(*app);
        failures += !Save(*app, out, QStringLiteral("talvoset-firmware-network") + suffix);
    }
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 when no output folder is given. Exit code 1 means a simulator could not start or
    // a shot failed.
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvoset-shots OUTPUT_FOLDER\n");
        return 2;
    }
    // Set before QApplication is built, so windows render off screen and can still be grabbed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString out = QString::fromLocal8Bit(argv[1]);
    QApplication application(argc, argv);
    QDir().mkpath(out);
    // A registry and data folder of our own, so the user's language choice stays untouched.
    const QString state = out + QStringLiteral("/.talvoset-state");
    // Leftover state from an earlier run is removed, so each run starts from the first-start
    // condition.
    QDir(state).removeRecursively();
    // These variables are set before any CMainApp exists, so every app instance in this run uses
    // folders under the state folder.
    qputenv("TALVO_MACHINE_DIR", (state + QStringLiteral("/machine")).toLocal8Bit());
    qputenv("TALVO_USER_CONFIG_DIR", (state + QStringLiteral("/user")).toLocal8Bit());
    qputenv("TALVO_DATA_DIR", (state + QStringLiteral("/data")).toLocal8Bit());
    // An empty tty folder: the port search sees the configured devices only, not every number.
    QDir().mkpath(state + QStringLiteral("/no-sysfs"));
    CPortRegistry::Instance().SetSystemFolders((state + QStringLiteral("/no-sysfs")).toStdString(), "/dev");

    sim::SimulatorOptions silentOptions;
    silentOptions.silent = true;
    sim::CDunvelSimulator silent(silentOptions);
    sim::CDunvelSimulator controller;
    // The firmware page's controllers: paced like a real line, so the bar is caught halfway.
    sim::SimulatorOptions pacedOptions;
    pacedOptions.baud = 9600;
    sim::CDunvelSimulator paced(pacedOptions);
    sim::CDunvelSimulator refusing(pacedOptions);
    sim::SimulatorOptions networkOptions;
    networkOptions.serial = false;
    networkOptions.udpPort = 0;
    sim::CDunvelSimulator network(networkOptions);
    if (!silent.Start() || !controller.Start() || !paced.Start() || !refusing.Start() || !network.Start()) {
        std::fprintf(stderr, "talvoset-shots: no pseudo-terminals for the simulated controllers\n");
        return 1;
    }
    // Only the firmware-page controllers get this version. The silent controller and the form
    // controller keep their defaults.
    for (sim::CDunvelSimulator* sim : {&paced, &refusing, &network})
        sim->Controller().SetFirmwareVersion({2, 4, 1, 5});
    // A program folder with the language files and a firmware folder.
    const QString programFolder = state + QStringLiteral("/program");
    QDir().mkpath(programFolder);
    // The language folder next to the executable is linked into the program folder given to the
    // firmware-page apps. A failed link is not checked.
    QFile::link(QString::fromStdString(GetExeFolder() + "/language"), programFolder + QStringLiteral("/language"));
    int failures = 0;
    // Each language repeats every shot. The suffix becomes, for example, -korean, giving names
    // like talvoset-form-idle-korean.png.
    for (const char* language : {"Korean", "English"}) {
        StoreLanguage(language);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(language).toLower();
        // An empty command line, so no startup arguments carry over between the apps started
        // below.
        SetCommandLine(std::vector<std::string>{});
        {
            // Idle, then searching on a port that never answers.
            CPortRegistry::Instance().SetConfiguredDevices({silent.DevicePath()});
            CMainApp app;
            app.InitInstance();
            QTest::qWaitForWindowExposed(app.Frame());
            failures += !Save(app, out, QStringLiteral("talvoset-form-idle") + suffix);
            auto* connect = app.Frame()->Form()->findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_CONNECT"));
            QTest::mouseClick(connect, Qt::LeftButton);
            // The searching shot waits until the silent port has been read at least once, meaning
            // the search has reached it. If the wait times out, the shot is still taken and is not
            // counted as a failure.
            WaitFor([&] { return silent.Controller().Counters().readAlls > 0; }, 10000);
            failures += !Save(app, out, QStringLiteral("talvoset-form-searching") + suffix);
        }
        {
            // Connected over the serial line, behind the silent port.
            CPortRegistry::Instance().SetConfiguredDevices({silent.DevicePath(), controller.DevicePath()});
            CMainApp app;
            app.InitInstance();
            QTest::qWaitForWindowExposed(app.Frame());
            auto* connect = app.Frame()->Form()->findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_CONNECT"));
            QTest::mouseClick(connect, Qt::LeftButton);
            // A failed connect is counted, but the connected shot and the questions still run so
            // that the remaining files are written.
            if (!WaitFor([&] { return app.Frame()->Form()->Session().IsConnected(); }, 30000)) {
                std::fprintf(stderr, "talvoset-shots: the simulated controller did not answer\n");
                ++failures;
            }
            failures += !Save(app, out, QStringLiteral("talvoset-form-connected") + suffix);
            // The state folder also serves as the folder for the protocol file that QuestionShots
            // writes.
            failures += QuestionShots(app, out, suffix, state);
        }
        failures += FirmwareShots(out, suffix, programFolder, paced, refusing, network);
    }
    silent.Stop();
    controller.Stop();
    paced.Stop();
    refusing.Stop();
    network.Stop();
    // Removing the state folder also deletes the firmware file and the language link.
    QDir(state).removeRecursively();
    return failures == 0 ? 0 : 1;
}
