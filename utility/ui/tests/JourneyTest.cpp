// A technician's hour with Talvoset, through its real window and nothing but mouse clicks
// and keys, against simulated controllers: the first start, a connect by the port search
// past a silent port, one field changed on each settings page (each checked in the
// controller's own record: exactly that field changed), the projector's protocol file and
// the whole settings out to files and back, a factory reset asked and answered, a small
// firmware upload; and a start with an address nobody answers at.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/StartupUtils.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/config/NetworkFields.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/RecordBlock.h"
#include "utility/config/tests/RecordDifferences.h"
#include "utility/firmware/tests/FirmwareImages.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/DeadUdpPort.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"
#include "utility/ui/tests/WindowTestKit.h"

using namespace talvo;
using testkit::CModalSteps;
using testkit::DeadUdpPort;
using testkit::KeyText;
using testkit::RecordDifferences;

namespace {

constexpr int kConnectMs = 30000;
constexpr int kWriteMs = 10000;
constexpr int kUploadMs = 60000;

// The record bytes of one field: the place of the block in the record and the field's span.
std::vector<size_t> FieldBytes(RecordBlock block, size_t distance, size_t width) {
    std::vector<size_t> at;
    for (size_t i = 0; i < width; ++i)
        at.push_back(GetBlockLayout(block).offset + distance + i);
    return at;
}

// True when every changed byte lies inside the field.
bool OnlyInside(const std::vector<size_t>& changed, const std::vector<size_t>& field) {
    if (changed.empty()) return false;
    for (size_t at : changed)
        if (std::find(field.begin(), field.end(), at) == field.end()) return false;
    return true;
}


} // namespace

class JourneyTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testkit::CWindowTestState> m_state;
    std::vector<std::unique_ptr<sim::CDunvelSimulator>> m_sims;
    std::unique_ptr<CMainApp> m_app;

    sim::CDunvelSimulator& AddSimulator(bool silent) {
        sim::SimulatorOptions options;
        options.silent = silent;
        m_sims.push_back(std::make_unique<sim::CDunvelSimulator>(options));
        m_sims.back()->Start();
        return *m_sims.back();
    }
    void Start(const std::vector<std::string>& args = {}) {
        SetCommandLine(args);
        m_app = std::make_unique<CMainApp>();
        if (!m_app->InitInstance()) qFatal("start failed");
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        m_app->Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->Frame()));
    }
    CMainForm* Form() { return m_app->Frame()->Form(); }
    template <typename T> T* Child(const char* name) {
        T* child = m_app->Frame()->findChild<T*>(QString::fromLatin1(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }
    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }
    void ShowTab(int tab) {
        QTabBar* bar = Child<QTabWidget>("tabControl")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QCOMPARE(Child<QTabWidget>("tabControl")->currentIndex(), tab);
    }
    // Selects what a box holds and types over it.
    void TypeInto(QWidget* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    // The message a page or a command put up, once it is up; its OK clicked.
    QString TakePageMessage() {
        QMessageBox* box = nullptr;
        if (!QTest::qWaitFor([&] { return (box = testkit::PageMessageOf(*Form())) != nullptr; }, kWriteMs))
            return QString();
        const QString text = box->text();
        testkit::ClosePageMessage(*Form());
        return text;
    }

private slots:
    void init() { m_state = std::make_unique<testkit::CWindowTestState>(); }
    void cleanup() {
        m_app.reset();
        for (auto& sim : m_sims)
            sim->Stop();
        m_sims.clear();
        m_state.reset();
    }

    void aTechniciansHour() {
        // The controller sits behind a port that never answers.
        auto& silent = AddSimulator(true);
        auto& controller = AddSimulator(false);
        for (auto* sim : {&silent, &controller})
            CPortRegistry::Instance().NumberOf(sim->DevicePath());
        CPortRegistry::Instance().SetConfiguredDevices({silent.DevicePath(), controller.DevicePath()});
        sim::CSimController& record = controller.Controller();
        const QString files = QString::fromStdString(m_state->Path());

        // First start: Korean, nothing connected.
        Start();
        QCOMPARE(Child<QComboBox>("languageBox")->currentText(), QStringLiteral("Korean"));
        QCOMPARE(Child<QPushButton>("IDC_BUTTON_FACTORYRESET")->text(), KeyText("IDC_BUTTON_FACTORYRESET"));
        QVERIFY(!Child<QTabWidget>("tabControl")->isEnabled());

        // Connect by the port search: past the silent port, then the status line names the port.
        Click("IDC_BUTTON_CONNECT");
        QTRY_VERIFY_WITH_TIMEOUT(Child<QTabWidget>("tabControl")->isEnabled(), kConnectMs);
        QVERIFY(silent.Controller().Counters().readAlls >= 1);
        const QString status = Child<QLabel>("statusLine")->text();
        QVERIFY2(status.contains(QString::fromStdString(controller.DevicePath())), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("V2.")), qPrintable(status));

        // Basic page: a motor time typed, then the box left with Tab.
        SettingsRecord before = record.Record();
        auto* delay = Child<QSpinBox>("IDC_MOTOR_SPIN_PROJOFFDELAYM1"); // the screen's delay, projector off
        QVERIFY(delay->isEnabled());
        TypeInto(delay, QStringLiteral("37"));
        QTest::keyClick(delay, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Byte(RecordBlock::MOTOR, 1), uint8_t{37}, kWriteMs);
        QVERIFY(OnlyInside(RecordDifferences(before, record.Record()), FieldBytes(RecordBlock::MOTOR, 1, 1)));

        // Network page: an IP address typed and applied.
        ShowTab(CMainForm::kTabNetwork);
        before = record.Record();
        TypeInto(Child<QLineEdit>("IDC_IPCONF_IPADDR"), QStringLiteral("192.0.2.123"));
        Click("IDC_IPCONF_BUTTON_OK");
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Address(RecordBlock::NETWORK, CNetworkFields::kIp),
                                  (Ipv4{192, 0, 2, 123}), kWriteMs);
        QVERIFY(OnlyInside(RecordDifferences(before, record.Record()),
                           FieldBytes(RecordBlock::NETWORK, CNetworkFields::kIp, 4)));

        // Projector page: the power-off command typed, then the box left.
        ShowTab(CMainForm::kTabProjector);
        before = record.Record();
        auto* powerOff = Child<QLineEdit>("IDC_PROJRS_EDIT_POFF");
        TypeInto(powerOff, QStringLiteral("02 50 4F 46 03"));
        QTest::keyClick(powerOff, Qt::Key_Tab);
        const uint16_t powerOffAt = CProjectorFields::CommandDistance(ProjectorCommand::PowerOff);
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Byte(RecordBlock::PROJECTOR, powerOffAt + 1), uint8_t{5}, kWriteMs);
        QVERIFY(OnlyInside(RecordDifferences(before, record.Record()),
                           FieldBytes(RecordBlock::PROJECTOR, powerOffAt + 1, 20)));
        QCOMPARE(powerOff->text(), QStringLiteral("02 50 4F 46 03"));

        // The protocol file: out, the command changed, and back in under the file's name.
        const QString protocol = files + QStringLiteral("/hall-a.ini");
        {
            CModalSteps steps({CModalSteps::Type(protocol)});
            Click("IDC_PROJ_BUTTON_FILEEXPORT");
            QVERIFY(steps.Done());
        }
        QVERIFY(TakePageMessage().contains(protocol));
        QVERIFY(QFileInfo::exists(protocol));
        TypeInto(powerOff, QStringLiteral("AA"));
        QTest::keyClick(powerOff, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Byte(RecordBlock::PROJECTOR, powerOffAt + 1), uint8_t{1}, kWriteMs);
        {
            CModalSteps steps({CModalSteps::Type(protocol), CModalSteps::Answer(QMessageBox::Yes)});
            Click("IDC_PROJ_BUTTON_FILEIMPORT");
            QVERIFY(steps.Done());
            QVERIFY2(steps.asked.size() == 1 && steps.asked[0].contains(QStringLiteral("hall-a")),
                     "only the name is asked about");
        }
        QVERIFY(TakePageMessage().contains(protocol));
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Byte(RecordBlock::PROJECTOR, powerOffAt + 1), uint8_t{5}, kWriteMs);
        auto projectorName = [&] {
            SettingsRecord now = record.Record();
            return QString::fromStdString(CProjectorFields(now).Name());
        };
        QTRY_COMPARE_WITH_TIMEOUT(projectorName(), QStringLiteral("hall-a"), kWriteMs);
        QCOMPARE(Child<QLineEdit>("IDC_PROJ_EDIT_NAME")->text(), QStringLiteral("hall-a"));

        // The whole settings: out to a file, the key beep changed, and back from the file.
        const QString settings = files + QStringLiteral("/room-204.ini");
        {
            CModalSteps steps({CModalSteps::Type(settings)});
            Click("IDC_BUTTON_SAVE");
            QVERIFY(steps.Done());
        }
        QVERIFY(TakePageMessage().contains(settings));
        ShowTab(CMainForm::kTabBasic);
        auto* beep = Child<QCheckBox>("IDC_PAD_CHECK_BEEP");
        const bool beeping = beep->isChecked();
        QTest::mouseClick(beep, Qt::LeftButton, {}, QPoint(6, beep->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Bit(RecordBlock::PAD, 0, 0x01), !beeping, kWriteMs);
        {
            CModalSteps steps({CModalSteps::Type(settings), CModalSteps::Ok(QStringLiteral("ImportPreviewDialog"))});
            Click("IDC_BUTTON_LOAD");
            QVERIFY(steps.Done());
        }
        QVERIFY(TakePageMessage().contains(settings));
        QTRY_COMPARE_WITH_TIMEOUT(record.Record().Bit(RecordBlock::PAD, 0, 0x01), beeping, kWriteMs);
        QCOMPARE(beep->isChecked(), beeping);

        // Factory reset: asked, answered, done, and the backup named.
        const SettingsRecord configured = record.Record();
        {
            CModalSteps steps({CModalSteps::Answer(QMessageBox::Yes)});
            Click("IDC_BUTTON_FACTORYRESET");
            QVERIFY(steps.Done());
        }
        QTRY_COMPARE_WITH_TIMEOUT(record.Counters().factoryResets, 1, kConnectMs);
        QMessageBox* told = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((told = Form()->findChild<QMessageBox*>(QStringLiteral("informationBox"))) != nullptr,
                                 kConnectMs);
        const QString backup = QString::fromStdString(Form()->Logic().LastBackup());
        QVERIFY2(told->text().contains(backup) && QFileInfo::exists(backup), qPrintable(told->text()));
        QTest::mouseClick(told->button(QMessageBox::Ok), Qt::LeftButton);
        QVERIFY(record.Record() != configured);
        QVERIFY(!Form()->Session().IsConnected());

        // A small firmware upload over the serial line, after connecting again.
        m_app->Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->Frame()));
        Click("IDC_BUTTON_CONNECT");
        QTRY_VERIFY_WITH_TIMEOUT(Child<QTabWidget>("tabControl")->isEnabled(), kConnectMs);
        ShowTab(CMainForm::kTabFirmware);
        const std::vector<uint8_t> image = testkit::MakeFirmwareImage(600);
        const QString firmware = files + QStringLiteral("/dunvel-v2.5.bin");
        std::ofstream(firmware.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        {
            CModalSteps steps({CModalSteps::Type(firmware)});
            Click("IDC_FIRMWARE_BUTTON_BROWSE");
            QTRY_VERIFY(steps.Done());
        }
        QTRY_VERIFY(Child<QPushButton>("IDC_FIRMWARE_BUTTON_START")->isEnabled());
        Click("IDC_FIRMWARE_BUTTON_START");
        QMessageBox* finished = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((finished = Form()->window()->findChild<QMessageBox*>(QStringLiteral("firmwareMessage"))) !=
                                     nullptr,
                                 kUploadMs);
        QCOMPARE(finished->icon(), QMessageBox::Information);
        QCOMPARE(controller.BootLoader().Image(), std::vector<uint8_t>(image.begin(), image.end() - 1));
    }

    void anAddressNobodyAnswersAtIsToldAndNotWaitedForForever() {
        const QString address = QStringLiteral("127.0.0.1:%1").arg(DeadUdpPort());
        CModalSteps steps({CModalSteps::Answer(QMessageBox::No)});
        Start({"/ip=" + address.toStdString()});
        QTRY_VERIFY_WITH_TIMEOUT(steps.Done(), 20000);
        QVERIFY2(steps.asked[0].contains(address), qPrintable(steps.asked[0]));
        QTRY_VERIFY(Child<QComboBox>("connectionBox")->isEnabled());
        QCOMPARE(Form()->Session().NetworkLink(), nullptr);
    }
};

QTEST_MAIN(JourneyTest)
#include "JourneyTest.moc"
