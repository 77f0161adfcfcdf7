// The settings pages as windows (offscreen) against a simulated controller: real widgets are
// clicked and typed into, and the simulator's record shows what reached the controller.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/ProjectorFields.h"
#include "utility/ui/pages/ImportPreviewDialog.h"
#include "utility/ui/pages/Ipv4Edit.h"
#include "utility/ui/pages/SecondsSpinBox.h"
#include "utility/ui/pages/SettingsFileCommands.h"
#include "utility/ui/pages/TabPageDEF.h"
#include "utility/ui/pages/TabPageEXT485.h"
#include "utility/ui/pages/TabPageNETWORK.h"
#include "utility/ui/pages/TabPagePROJ.h"
#include "utility/config/tests/RecordDifferences.h"
#include "utility/link/tests/SimFixture.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
// Clicks a button where it reacts: a check box or radio button only on its box and text.
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class SettingsPages : public ::testing::Test {
protected:
    // Focus moves (a box losing the focus writes it) need the window to be the active one.
    static bool ShowActive(QWidget& w) {
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w, 5000);
    }

    void Connect(const SettingsRecord& start = sim::DefaultSettingsRecord()) {
        controller = &f.AddSimulator();
        controller->Controller().SetRecord(start);
        f.UsePorts({controller->DevicePath()});
        ASSERT_TRUE(f.Connect());
    }
    sim::CSimController& Sim() { return controller->Controller(); }
    CDunvelProc& Session() { return f.form->Session(); }
    // Runs both loops (the links' and the windows') until the condition holds.
    bool Wait(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
        return f.form->RunUntil(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            timeout);
    }
    bool WaitWrites(size_t n) {
        return Wait([&] { return Sim().WriteLog().size() >= n; });
    }
    // A projector test travels behind any earlier write; once it arrived nothing else is on its way.
    bool Settle() {
        size_t before = Sim().Counters().projectorActions.size();
        Session().SendProjectorTest(0x00);
        return Wait([&] { return Sim().Counters().projectorActions.size() > before; });
    }
    template <typename T> static T* Child(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    CSimFixture f;
    sim::CDunvelSimulator* controller = nullptr;
};

TEST_F(SettingsPages, BasicPageWritesOneByteForEachClickAndTypedTime) {
    Connect();
    CTabPageDEF page(Session());
    page.show();
    page.ShowRecord();
    auto* stopProjector = Child<QCheckBox>(&page, "IDC_PWRMACRO_CHECK_POFFPROJ");
    EXPECT_FALSE(stopProjector->isChecked());
    SettingsRecord before = Sim().Record();
    Click(stopProjector);
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{1})); // PWRMACRO
    EXPECT_EQ(Sim().Record().Byte(RecordBlock::PWRMACRO, 0), 0x0B);

    auto* delay = Child<CSecondsSpinBox>(&page, "IDC_MOTOR_SPIN_PROJONDELAYM1");
    EXPECT_EQ(delay->EditText(), "2");
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "250");
    EXPECT_EQ(delay->EditText(), "240");
    ASSERT_TRUE(Wait([&] { return Sim().Record().Byte(RecordBlock::MOTOR, 3) == 240; }));
    // The 500 ms timer finds nothing left to write.
    const size_t typed = Sim().WriteLog().size();
    EXPECT_TRUE(page.TimeWritePending(0));
    ASSERT_TRUE(Wait([&] { return !page.TimeWritePending(0); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Sim().WriteLog().size(), typed);
    for (const auto& entry : Sim().WriteLog()) {
        if (entry.address != 0x0011) {
            EXPECT_EQ(entry.address, 0x0023);
        }
    }

    // Unchecking the screen box disables its times and keeps their values.
    auto* screenOn = Child<QCheckBox>(&page, "IDC_MOTOR_CHECK_PROJONM1");
    Click(screenOn);
    EXPECT_FALSE(delay->isEnabled());
    EXPECT_FALSE(Child<QWidget>(&page, "IDC_MOTOR_SPIN_PROJONTIMEM1")->isEnabled());
    EXPECT_EQ(delay->EditText(), "240");
}

TEST_F(SettingsPages, NetworkChangesWaitForApply) {
    Connect();
    CTabPageNETWORK page(Session());
    ASSERT_TRUE(ShowActive(page));
    page.ShowRecord(NetworkPart::All);
    EXPECT_EQ(Child<QLineEdit>(&page, "IDC_SYSETH_EDIT_MAC6")->text(), "30");
    EXPECT_TRUE(Child<QLineEdit>(&page, "IDC_SYSETH_EDIT_MAC1")->isReadOnly());
    EXPECT_TRUE(Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_DHCP0")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_AUTODNS1")->isEnabled());

    auto* ip = Child<CIpv4Edit>(&page, "IDC_IPCONF_IPADDR");
    EXPECT_EQ(ip->text(), "192.0.2.50");
    ip->setFocus();
    ip->selectAll();
    QTest::keyClicks(ip, "192.0.2.99");
    auto* host = Child<QLineEdit>(&page, "IDC_WEBMAN_EDIT_HOST");
    EXPECT_FALSE(host->isEnabled()); // reporting is off in this record
    Click(Child<QCheckBox>(&page, "IDC_WEBMAN_CHECK_ENABLE"));
    EXPECT_TRUE(host->isEnabled());
    host->setFocus();
    host->selectAll();
    QTest::keyClicks(host, "web.example:8080");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Sim().WriteLog().empty());

    SettingsRecord before = Sim().Record();
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_IPCONF_BUTTON_OK"), Qt::LeftButton);
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(Sim().WriteLog()[0].address, 0x0030);
    EXPECT_EQ(Sim().WriteLog()[0].bytes.size(), 29u);
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{11 + 10})); // the IP's last octet

    before = Sim().Record();
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_WEBMAN_BUTTON_OK"), Qt::LeftButton);
    ASSERT_TRUE(WaitWrites(2));
    EXPECT_EQ(Sim().WriteLog()[1].address, 0x0200);
    for (size_t at : RecordDifferences(before, Sim().Record())) {
        EXPECT_GE(at, 246u);
        EXPECT_LT(at, 246u + 191u);
    }
    SettingsRecord now = Sim().Record();
    EXPECT_EQ(CWebmanFields(now).Get().port, 8080);
    EXPECT_EQ(CWebmanFields(now).Get().host, "web.example");

    // Cancel shows the record again over what was typed.
    ip->setFocus();
    ip->selectAll();
    QTest::keyClicks(ip, "10.1.1.1");
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_IPCONF_BUTTON_CANCEL"), Qt::LeftButton);
    EXPECT_EQ(ip->text(), "192.0.2.99");

    // Automatic addressing shows the controller's current lease in disabled boxes.
    auto* dhcp = Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_DHCP1");
    Click(dhcp);
    EXPECT_TRUE(dhcp->isChecked());
    EXPECT_FALSE(ip->isEnabled());
    EXPECT_EQ(ip->text(), "192.0.2.50");
    EXPECT_TRUE(Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_AUTODNS1")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_AUTODNS1")->isChecked());
}

TEST_F(SettingsPages, NetworkStatusImageFollowsStatusBit6) {
    Connect();
    CTabPageNETWORK page(Session());
    page.ShowRecord(NetworkPart::All);
    uint8_t status[8] = {0x40, 0, 0, 0, 0, 0, 0, 0};
    Session().Info().SetStatus(status);
    page.ShowRecord(NetworkPart::StatusIcon);
    EXPECT_EQ(page.StatusImageId(), 317);
    status[0] = 0;
    Session().Info().SetStatus(status);
    page.ShowRecord(NetworkPart::StatusIcon);
    EXPECT_EQ(page.StatusImageId(), 315);
    EXPECT_FALSE(Child<QWidget>(&page, "IDC_WEBMAN_ICON_HOST")->isVisible());
}

TEST_F(SettingsPages, ProjectorPageWritesRowsComboBoxesAndImportsFiles) {
    testkit::CTempFolder folder;
    Connect();
    CTabPagePROJ page(Session());
    ASSERT_TRUE(ShowActive(page));
    page.ShowRecord();
    EXPECT_TRUE(page.RsPage()->isVisible());
    EXPECT_FALSE(page.LanPage()->isVisible());
    auto* row3 = Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_IN1");
    EXPECT_EQ(row3->text(), "53 4F 55 52 43 45 20 31 31 0D");

    SettingsRecord before = Sim().Record();
    row3->setFocus();
    row3->selectAll();
    QTest::keyClicks(row3, "sp cr lf");
    Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_IN2")->setFocus(); // leaving the box writes it
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(Sim().WriteLog()[0].address, 0x0127 + 2 * 21);
    for (size_t at : RecordDifferences(before, Sim().Record())) {
        EXPECT_GE(at, 40u + 38 + 2 * 21 + 1);
        EXPECT_LT(at, 40u + 38 + 3 * 21);
    }

    before = Sim().Record();
    Child<QComboBox>(&page, "IDC_PROJRS_COMBO_PARITY")->setCurrentIndex(2);
    ASSERT_TRUE(WaitWrites(2));
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{41}));

    // Import of a file without the PROJECTOR section: default line, eight empty commands.
    const std::string path = folder.Path() + "/Hall A.ini";
    std::ofstream(path) << "[OTHER]\nX=1\n";
    page.SetFileChooser([&](QWidget*, bool save) { return save ? QString() : QString::fromStdString(path); });
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_PROJ_BUTTON_FILEIMPORT"), Qt::LeftButton);
    ASSERT_TRUE(WaitWrites(2 + 20));
    SettingsRecord now = Sim().Record();
    CProjectorFields fields(now);
    EXPECT_EQ(fields.Name(), "Hall A");
    EXPECT_EQ(fields.BaudIndex(), 4);
    for (int row = 0; row < 8; ++row)
        EXPECT_TRUE(fields.Command(static_cast<ProjectorCommand>(row)).bytes.empty());
    EXPECT_EQ(Child<QLineEdit>(&page, "IDC_PROJ_EDIT_NAME")->text(), "Hall A");
    EXPECT_EQ(row3->text(), "");
    EXPECT_EQ(Child<QComboBox>(&page, "IDC_PROJRS_COMBO_PARITY")->currentIndex(), 0);

    // Test button: the action goes to the controller.
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_PROJRS_BUTTON_SHOW"), Qt::LeftButton);
    ASSERT_TRUE(Wait([&] { return !Sim().Counters().projectorActions.empty(); }));
    EXPECT_EQ(Sim().Counters().projectorActions.back(), 0x22);
}

TEST_F(SettingsPages, ProjectorPageShowsTheLanSubPageForALanRecord) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    CProjectorFields(start).SetLanControl(true);
    Connect(start);
    CTabPagePROJ page(Session());
    page.show();
    page.ShowRecord();
    EXPECT_TRUE(page.LanPage()->isVisible());
    EXPECT_FALSE(page.RsPage()->isVisible());
    EXPECT_FALSE(Child<QPushButton>(&page, "IDC_PROJ_BUTTON_FILEEXPORT")->isEnabled());
    EXPECT_EQ(Child<CIpv4Edit>(&page, "IDC_PROJPL_IPADDR")->text(), "192.0.2.60");
    auto* audio = Child<QCheckBox>(&page, "IDC_PROJPL_CHECK_CUTA");
    EXPECT_TRUE(audio->isChecked());
    SettingsRecord before = Sim().Record();
    Click(Child<QCheckBox>(&page, "IDC_PROJPL_CHECK_CUTV"));
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{40 + 17}));
    EXPECT_EQ(Sim().Record().Byte(RecordBlock::PROJECTOR, 17), '2');
}

TEST_F(SettingsPages, ImportAllShowsChangesAndKeepsThisControllersMac) {
    testkit::CTempFolder folder;
    SettingsRecord mine = sim::DefaultSettingsRecord();
    CNetworkFields(mine).SetMac({0x00, 0x1A, 0x7E, 0x0A, 0x0B, 0x0C});
    Connect(mine);

    SettingsRecord theirs = sim::DefaultSettingsRecord();
    CProjectorFields(theirs).SetName("Other Room");
    ControllerInfo info;
    const std::string file = folder.Path() + "/other.ini";
    ASSERT_TRUE(WriteBackupFile(file, theirs, Session().Info()));

    SettingsFileDialogs dialogs;
    dialogs.chooseFile = [&](QWidget*, bool) { return QString::fromStdString(file); };
    int shownChanges = -1;
    bool ipBoxShown = false;
    dialogs.confirm = [&](CImportPreviewDialog& preview) {
        shownChanges = preview.findChild<QTreeWidget*>("IDC_IMPORT_LIST")->topLevelItemCount();
        ipBoxShown = !preview.findChild<QCheckBox*>("IDC_IMPORT_CHECK_COPYIP")->isHidden();
        return true;
    };
    QString message;
    dialogs.notify = [&](QWidget*, const QString& text, const QString&) { message = text; };

    SettingsRecord before = Sim().Record();
    EXPECT_EQ(ImportAllSettings(nullptr, Session(), dialogs), 1); // the PROJECTOR block only
    EXPECT_TRUE(ipBoxShown);
    EXPECT_EQ(shownChanges, 1);
    ASSERT_TRUE(WaitWrites(1));
    SettingsRecord now = Sim().Record();
    EXPECT_EQ(CNetworkFields(now).Mac(), (MacAddress{0x00, 0x1A, 0x7E, 0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(CNetworkFields(now).Mac(), CNetworkFields(before).Mac());
    EXPECT_EQ(CProjectorFields(now).Name(), "Other Room");
    EXPECT_TRUE(message.isEmpty());

    // A damaged file: a message, and nothing is written.
    std::string text = BackupText(theirs, Session().Info(), 0);
    text.replace(text.find("PAD=01"), 6, "PAD=00");
    std::ofstream(file, std::ios::trunc) << text;
    shownChanges = -1;
    EXPECT_EQ(ImportAllSettings(nullptr, Session(), dialogs), 0);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(shownChanges, -1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Sim().WriteLog().size(), 1u);
}

TEST_F(SettingsPages, Rs485PageIsALayoutOfSixteenRows) {
    CTabPageEXT485 page;
    for (int k = 1; k <= 16; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "IDC_EXT485_COMBO_%02d_KEYMAP", k);
        auto* keymap = Child<QComboBox>(&page, name);
        ASSERT_NE(keymap, nullptr);
        EXPECT_EQ(keymap->itemText(0), "KEY MAP NONE");
    }
    EXPECT_NE(page.findChild<QWidget*>("IDC_PAGEEXT485_HEADER"), nullptr);
}
} // namespace
