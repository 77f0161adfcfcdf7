// The settings pages as windows (offscreen) against a simulated controller: real widgets are
// clicked and typed into, and the simulator's record shows what reached the controller.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "common/LanguageText.h"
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
#include "utility/ui/tests/WindowTestKit.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
// Messages in English, from the language file in the source tree.
struct English {
    // Runs during static initialization through g_english, so English messages are in place before
    // any test starts.
    English() {
        LanguageSource source;
        source.subFolder = "utility";
        source.fallbackName = "";
        // TALVO_RESOURCES_DIR points at the language files in the source tree rather than at an
        // installed copy.
        source.baseFolder = TALVO_RESOURCES_DIR;
        SetLanguageSource(source);
        SetLanguage("English");
    }
};
const English g_english;

// Clicks a button where it reacts: a check box or radio button only on its box and text.
void Click(QAbstractButton* button) {
    // Clicks 6 px from the left edge at half height, where a check box's indicator sits, rather
    // than at the widget's centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class SettingsPages : public ::testing::Test {
protected:
    // Focus moves (a box losing the focus writes it) need the window to be the active one.
    static bool ShowActive(QWidget& w) {
        w.show();
        w.activateWindow();
        // Returns false when the window is not active within 5000 ms; the tests assert on this.
        return QTest::qWaitForWindowActive(&w, 5000);
    }

    // The simulator starts from the given record, so each test sets what the page reads first.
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
        // RunUntil drives the link loop, and each pass also processes Qt events, so queued writes
        // and page messages both advance.
        return f.form->RunUntil(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            timeout);
    }
    // Counts every write logged since connecting, not only new ones: WaitWrites(2) after one
    // earlier write waits for one more.
    bool WaitWrites(size_t n) {
        return Wait([&] { return Sim().WriteLog().size() >= n; });
    }
    // A projector test travels behind any earlier write; once it arrived nothing else is on its way.
    bool Settle() {
        // Counts the actions before sending the test, then waits for the count to grow; the
        // action's value is not checked.
        size_t before = Sim().Counters().projectorActions.size();
        Session().SendProjectorTest(0x00);
        return Wait([&] { return Sim().Counters().projectorActions.size() > before; });
    }
    template <typename T> static T* Child(QWidget* root, const char* name) {
        // A missing child is reported as a non-fatal failure naming the object, and null is
        // returned.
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
    // The box starts unchecked in the default record, so one click checks it.
    auto* stopProjector = Child<QCheckBox>(&page, "IDC_PWRMACRO_CHECK_POFFPROJ");
    EXPECT_FALSE(stopProjector->isChecked());
    SettingsRecord before = Sim().Record();
    Click(stopProjector);
    ASSERT_TRUE(WaitWrites(1));
    // Exactly one record block, index 1, may change from one click.
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{1})); // PWRMACRO
    EXPECT_EQ(Sim().Record().Byte(RecordBlock::PWRMACRO, 0), 0x0B);

    auto* delay = Child<CSecondsSpinBox>(&page, "IDC_MOTOR_SPIN_PROJONDELAYM1");
    EXPECT_EQ(delay->EditText(), "2");
    delay->setFocus();
    delay->selectAll();
    // Typing 250 ends as 240 in the box, and 240 is the value that reaches MOTOR byte 3.
    QTest::keyClicks(delay, "250");
    EXPECT_EQ(delay->EditText(), "240");
    ASSERT_TRUE(Wait([&] { return Sim().Record().Byte(RecordBlock::MOTOR, 3) == 240; }));
    // The 500 ms timer finds nothing left to write.
    const size_t typed = Sim().WriteLog().size();
    EXPECT_TRUE(page.TimeWritePending(0));
    ASSERT_TRUE(Wait([&] { return !page.TimeWritePending(0); }));
    ASSERT_TRUE(Settle());
    // The write count taken after the typed value arrived must be unchanged once the timer has run
    // and Settle has passed.
    EXPECT_EQ(Sim().WriteLog().size(), typed);
    // Every logged write must be to 0x0011 or 0x0023; nothing else may have been written by the
    // click or the typed time.
    for (const auto& entry : Sim().WriteLog()) {
        if (entry.address != 0x0011) {
            EXPECT_EQ(entry.address, 0x0023);
        }
    }

    // Unchecking the screen box disables its times and keeps their values.
    auto* screenOn = Child<QCheckBox>(&page, "IDC_MOTOR_CHECK_PROJONM1");
    // Unchecking disables both times of this screen but keeps 240 in the delay box.
    Click(screenOn);
    EXPECT_FALSE(delay->isEnabled());
    EXPECT_FALSE(Child<QWidget>(&page, "IDC_MOTOR_SPIN_PROJONTIMEM1")->isEnabled());
    EXPECT_EQ(delay->EditText(), "240");
}

TEST_F(SettingsPages, NetworkChangesWaitForApply) {
    Connect();
    CTabPageNETWORK page(Session());
    // The window must be active for focus changes to deliver the focus-out events that the boxes
    // act on.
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
    // Typing into network boxes alone writes nothing; Settle shows no write is still on its way
    // before the log is checked.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Sim().WriteLog().empty());

    SettingsRecord before = Sim().Record();
    // Applying the address writes one 29-byte block at 0x0030 in which only the last IP octet
    // differs.
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_IPCONF_BUTTON_OK"), Qt::LeftButton);
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(Sim().WriteLog()[0].address, 0x0030);
    EXPECT_EQ(Sim().WriteLog()[0].bytes.size(), 29u);
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{11 + 10})); // the IP's last octet

    before = Sim().Record();
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_WEBMAN_BUTTON_OK"), Qt::LeftButton);
    ASSERT_TRUE(WaitWrites(2));
    EXPECT_EQ(Sim().WriteLog()[1].address, 0x0200);
    // Every changed byte lies in 246..436, the 191 bytes that start at 246.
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

TEST_F(SettingsPages, NetworkBoxesKeepWhatIsTypedAndRefuseWhatCannotBeStored) {
    Connect();
    CTabPageNETWORK page(Session());
    ASSERT_TRUE(ShowActive(page));
    page.ShowRecord(NetworkPart::All);
    // The controller's part of the MAC address is read-only and looks so.
    for (const char* name : {"IDC_SYSETH_EDIT_MAC1", "IDC_SYSETH_EDIT_MAC2", "IDC_SYSETH_EDIT_MAC3"}) {
        auto* mac = Child<QLineEdit>(&page, name);
        EXPECT_TRUE(mac->isReadOnly()) << name;
        // Read-only MAC boxes paint their base in the window colour; MAC4 is editable and keeps a
        // different base.
        EXPECT_EQ(mac->palette().color(QPalette::Base), mac->palette().color(QPalette::Window)) << name;
    }
    EXPECT_NE(Child<QLineEdit>(&page, "IDC_SYSETH_EDIT_MAC4")->palette().color(QPalette::Base),
              Child<QLineEdit>(&page, "IDC_SYSETH_EDIT_MAC4")->palette().color(QPalette::Window));

    // Ticking the web box keeps what was typed in its boxes.
    Click(Child<QCheckBox>(&page, "IDC_WEBMAN_CHECK_ENABLE"));
    auto* host = Child<QLineEdit>(&page, "IDC_WEBMAN_EDIT_HOST");
    auto* index = Child<QLineEdit>(&page, "IDC_WEBMAN_EDIT_INDEX");
    host->setFocus();
    host->selectAll();
    // The typed text is 56 + 13 = 69 characters. The box stops at 65, which the message reads as a
    // 59-byte host plus ":8080".
    const QString longHost = QString(56, QLatin1Char('h')) + QStringLiteral(".example:8080");
    QTest::keyClicks(host, longHost);
    EXPECT_EQ(host->text(), longHost.left(65)) << "the box takes a 59-byte host and its port";
    host->selectAll();
    QTest::keyClicks(host, QString(56, QLatin1Char('h')) + QStringLiteral(":8080"));
    index->setFocus();
    index->selectAll();
    QTest::keyClicks(index, "Room 204");
    // Unticking and ticking again must leave both typed texts in place.
    Click(Child<QCheckBox>(&page, "IDC_WEBMAN_CHECK_ENABLE"));
    Click(Child<QCheckBox>(&page, "IDC_WEBMAN_CHECK_ENABLE"));
    EXPECT_EQ(host->text(), QString(56, QLatin1Char('h')) + QStringLiteral(":8080"));
    EXPECT_EQ(index->text(), "Room 204");
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_WEBMAN_BUTTON_OK"), Qt::LeftButton);
    ASSERT_TRUE(WaitWrites(1));
    SettingsRecord now = Sim().Record();
    // The one box is split into the stored host of 56 h's and port 8080.
    EXPECT_EQ(CWebmanFields(now).Get().host, std::string(56, 'h'));
    EXPECT_EQ(CWebmanFields(now).Get().port, 8080) << "no digit of the port is lost";
    EXPECT_EQ(host->text(), QString(56, QLatin1Char('h')) + QStringLiteral(":8080"));

    // An octet over 255 can be typed, is named in a message, and nothing is written.
    auto* ip = Child<CIpv4Edit>(&page, "IDC_IPCONF_IPADDR");
    ip->setFocus();
    ip->selectAll();
    // The box accepts 300 as typed; the octet is refused only when OK is pressed.
    QTest::keyClicks(ip, "192.0.2.300");
    EXPECT_EQ(ip->text(), "192.0.2.300");
    // Switching to automatic IP and back keeps the typed DNS servers and the typed address.
    auto* dns = Child<CIpv4Edit>(&page, "IDC_IPCONF_DNS1");
    dns->setFocus();
    dns->selectAll();
    QTest::keyClicks(dns, "198.51.100.7");
    Click(Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_DHCP1"));
    EXPECT_EQ(dns->text(), "198.51.100.7");
    EXPECT_TRUE(dns->isEnabled());
    Click(Child<QRadioButton>(&page, "IDC_IPCONF_RADIO_DHCP0"));
    EXPECT_EQ(ip->text(), "192.0.2.300");
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_IPCONF_BUTTON_OK"), Qt::LeftButton);
    ASSERT_TRUE(Wait([&] { return testkit::PageMessageOf(page) != nullptr; }));
    EXPECT_TRUE(testkit::PageMessageOf(page)->text().contains(QStringLiteral("192.0.2.300")));
    testkit::ClosePageMessage(page);
    EXPECT_EQ(ip->text(), "192.0.2.300") << "kept to be corrected";
    ASSERT_TRUE(Settle());
    // The log still holds only the web write, and the address section stays pending.
    EXPECT_EQ(Sim().WriteLog().size(), 1u);
    EXPECT_EQ(page.PendingSections(), std::vector<std::string>{LoadText(CNetworkForm::kKeySectionAddresses)});
}

TEST_F(SettingsPages, ProjectorBoxesShowWhatTheControllerHoldsAfterARefusal) {
    Connect();
    CTabPagePROJ page(Session());
    ASSERT_TRUE(ShowActive(page));
    page.ShowRecord();
    auto* powerOn = Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_PON");
    const QString stored = powerOn->text();
    powerOn->setFocus();
    powerOn->selectAll();
    // "ZZ" is not a byte value, and moving the focus to POFF makes the box write and be refused.
    QTest::keyClicks(powerOn, "02 ZZ 03");
    Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_POFF")->setFocus();
    ASSERT_TRUE(Wait([&] { return testkit::PageMessageOf(page) != nullptr; }));
    EXPECT_TRUE(testkit::PageMessageOf(page)->text().contains(QStringLiteral("\"ZZ\""))) << testkit::PageMessageOf(page)->text().toStdString();
    testkit::ClosePageMessage(page);
    EXPECT_EQ(powerOn->text(), stored);

    // Twenty-five bytes: refused, not cut to nineteen unseen.
    powerOn->setFocus();
    powerOn->selectAll();
    // 25 byte values: the message must name 25 and the box must go back to the stored text.
    QTest::keyClicks(powerOn, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19");
    Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_POFF")->setFocus();
    ASSERT_TRUE(Wait([&] { return testkit::PageMessageOf(page) != nullptr; }));
    EXPECT_TRUE(testkit::PageMessageOf(page)->text().contains(QStringLiteral("25")));
    testkit::ClosePageMessage(page);
    EXPECT_EQ(powerOn->text(), stored);

    // A name too long for the controller is refused and the box shows the stored one.
    auto* name = Child<QLineEdit>(&page, "IDC_PROJ_EDIT_NAME");
    name->setFocus();
    name->selectAll();
    // Korean comes through the input method, as it does from a Korean keyboard.
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromUtf8("프로젝터 강의실 1"));
    QApplication::sendEvent(name, &typed);
    EXPECT_EQ(name->text(), QString::fromUtf8("프로젝터 강의실 1"));
    powerOn->setFocus();
    ASSERT_TRUE(Wait([&] { return testkit::PageMessageOf(page) != nullptr; }));
    testkit::ClosePageMessage(page);
    // The refused name is replaced by the simulator's stored name.
    EXPECT_EQ(name->text(), "SIM PROJECTOR");
    ASSERT_TRUE(Settle());
    // None of the three refusals may have written anything.
    EXPECT_TRUE(Sim().WriteLog().empty());

    // A valid command typed in the character view shows as the controller holds it.
    powerOn->setFocus();
    powerOn->selectAll();
    // Tokens such as sp and cr are accepted. After the write, each letter shows as its ASCII code
    // and sp, cr as 20 and 0D.
    QTest::keyClicks(powerOn, "p w r sp o n cr");
    Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_POFF")->setFocus();
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(powerOn->text(), "70 77 72 20 6F 6E 0D");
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
    // IN1 is row 2, the third key in the row order; its command shows as spaced hex bytes.
    EXPECT_EQ(row3->text(), "53 4F 55 52 43 45 20 31 31 0D");

    SettingsRecord before = Sim().Record();
    row3->setFocus();
    row3->selectAll();
    // "sp cr lf" is stored as 20 0D 0A, as checked after the import below.
    QTest::keyClicks(row3, "sp cr lf");
    Child<QLineEdit>(&page, "IDC_PROJRS_EDIT_IN2")->setFocus(); // leaving the box writes it
    ASSERT_TRUE(WaitWrites(1));
    // Address and changed-byte range both step by 21 per row and use IN1's row index 2. The
    // changed bytes must lie after the first byte of that span and before row 3's.
    EXPECT_EQ(Sim().WriteLog()[0].address, 0x0127 + 2 * 21);
    for (size_t at : RecordDifferences(before, Sim().Record())) {
        EXPECT_GE(at, 40u + 38 + 2 * 21 + 1);
        EXPECT_LT(at, 40u + 38 + 3 * 21);
    }

    before = Sim().Record();
    Child<QComboBox>(&page, "IDC_PROJRS_COMBO_PARITY")->setCurrentIndex(2);
    ASSERT_TRUE(WaitWrites(2));
    // Parity index 2 changes record byte 41 alone.
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{41}));

    // A file without the PROJECTOR section is refused with a message; nothing is written.
    const std::string path = folder.Path() + "/Hall A.ini";
    std::ofstream(path) << "[OTHER]\nX=1\n";
    // The chooser returns the path only for opening; a save request gets an empty path, which
    // cancels.
    page.SetFileChooser([&](QWidget*, bool save) { return save ? QString() : QString::fromStdString(path); });
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_PROJ_BUTTON_FILEIMPORT"), Qt::LeftButton);
    ASSERT_TRUE(Wait([&] { return testkit::PageMessageOf(page) != nullptr; }));
    EXPECT_EQ(testkit::PageMessageOf(page)->icon(), QMessageBox::Warning);
    EXPECT_TRUE(testkit::PageMessageOf(page)->text().contains(QString::fromStdString(path)));
    testkit::ClosePageMessage(page);
    ASSERT_TRUE(Settle());
    // The refused import leaves the log at the two earlier writes.
    EXPECT_EQ(Sim().WriteLog().size(), 2u);

    // A file lacking most commands: the operator is asked, and again whether the projector
    // takes the file's name (no); what the file lacks stays as it is.
    std::ofstream(path, std::ios::trunc) << "[PROJECTOR]\nSERIAL_INFO=9600,8,1,0\nPOWER_ON=01 02\n";
    {
        // Answers for the two modal questions: Yes to importing the incomplete file, No to taking
        // "Hall A" from the file name as the projector name.
        testkit::CModalSteps answers(
            {testkit::CModalSteps::Answer(QMessageBox::Yes), testkit::CModalSteps::Answer(QMessageBox::No)});
        QTest::mouseClick(Child<QPushButton>(&page, "IDC_PROJ_BUTTON_FILEIMPORT"), Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_TRUE(answers.asked[0].contains(QStringLiteral("POWER_OFF"))) << answers.asked[0].toStdString();
        EXPECT_TRUE(answers.asked[1].contains(QStringLiteral("Hall A"))) << answers.asked[1].toStdString();
    }
    ASSERT_TRUE(WaitWrites(2 + 3 + 2)); // flags, baud, format; timing and text of POWER_ON
    ASSERT_TRUE(Settle());
    SettingsRecord now = Sim().Record();
    CProjectorFields fields(now);
    EXPECT_EQ(fields.Name(), "SIM PROJECTOR");
    // The file's 9600 is stored as baud index 4, and parity returns from 2 to 0.
    EXPECT_EQ(fields.BaudIndex(), 4);
    EXPECT_EQ(fields.Command(ProjectorCommand::PowerOn).bytes, (std::vector<uint8_t>{0x01, 0x02}));
    // Input1, which the file lacks, keeps the 20 0D 0A typed earlier in the test.
    EXPECT_EQ(fields.Command(ProjectorCommand::Input1).bytes, (std::vector<uint8_t>{0x20, 0x0D, 0x0A}));
    EXPECT_EQ(Child<QLineEdit>(&page, "IDC_PROJ_EDIT_NAME")->text(), "SIM PROJECTOR");
    EXPECT_EQ(row3->text(), "20 0D 0A");
    EXPECT_EQ(Child<QComboBox>(&page, "IDC_PROJRS_COMBO_PARITY")->currentIndex(), 0);
    ASSERT_TRUE(Wait([&] { return testkit::PageMessageOf(page) != nullptr; }));
    EXPECT_EQ(testkit::PageMessageOf(page)->icon(), QMessageBox::Information) << "the import says what it did";
    EXPECT_TRUE(testkit::PageMessageOf(page)->text().contains(QString::fromStdString(path)));
    testkit::ClosePageMessage(page);

    // Test button: the action goes to the controller.
    const size_t actions = Sim().Counters().projectorActions.size();
    QTest::mouseClick(Child<QPushButton>(&page, "IDC_PROJRS_BUTTON_SHOW"), Qt::LeftButton);
    ASSERT_TRUE(Wait([&] { return Sim().Counters().projectorActions.size() > actions; }));
    // SHOW is row 7; its test arrives at the controller as action 0x22.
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
    // Export is disabled for a LAN record, as the file buttons follow FileButtonsEnabled.
    EXPECT_FALSE(Child<QPushButton>(&page, "IDC_PROJ_BUTTON_FILEEXPORT")->isEnabled());
    EXPECT_EQ(Child<CIpv4Edit>(&page, "IDC_PROJPL_IPADDR")->text(), "192.0.2.60");
    auto* audio = Child<QCheckBox>(&page, "IDC_PROJPL_CHECK_CUTA");
    EXPECT_TRUE(audio->isChecked());
    SettingsRecord before = Sim().Record();
    Click(Child<QCheckBox>(&page, "IDC_PROJPL_CHECK_CUTV"));
    ASSERT_TRUE(WaitWrites(1));
    // The video click changes only byte 17 of the PROJECTOR block, which lies at record offset 40
    // + 17.
    EXPECT_EQ(RecordDifferences(before, Sim().Record()), (std::vector<size_t>{40 + 17}));
    EXPECT_EQ(Sim().Record().Byte(RecordBlock::PROJECTOR, 17), '2');
}

TEST_F(SettingsPages, ImportAllShowsChangesAndKeepsThisControllersMac) {
    testkit::CTempFolder folder;
    SettingsRecord mine = sim::DefaultSettingsRecord();
    // This controller gets its own MAC, which must still be in place after the import.
    CNetworkFields(mine).SetMac({0x00, 0x1A, 0x7E, 0x0A, 0x0B, 0x0C});
    Connect(mine);

    SettingsRecord theirs = sim::DefaultSettingsRecord();
    CProjectorFields(theirs).SetName("Other Room");
    ControllerInfo info;
    const std::string file = folder.Path() + "/other.ini";
    // The file comes from a default record whose projector name is changed.
    ASSERT_TRUE(WriteBackupFile(file, theirs, Session().Info()));

    SettingsFileDialogs dialogs;
    dialogs.chooseFile = [&](QWidget*, bool) { return QString::fromStdString(file); };
    int shownChanges = -1;
    bool ipBoxShown = false;
    // Records what the preview lists and whether the IP box is visible, then accepts.
    dialogs.confirm = [&](CImportPreviewDialog& preview) {
        shownChanges = preview.findChild<QTreeWidget*>("IDC_IMPORT_LIST")->topLevelItemCount();
        ipBoxShown = !preview.findChild<QCheckBox*>("IDC_IMPORT_CHECK_COPYIP")->isHidden();
        return true;
    };
    QString message, information;
    dialogs.notify = [&](QWidget*, const QString& text, const QString&, bool warning) {
        (warning ? message : information) = text;
    };

    SettingsRecord before = Sim().Record();
    // Returns the number of blocks written: one, because only PROJECTOR differs once the MAC is
    // kept.
    EXPECT_EQ(ImportAllSettings(nullptr, Session(), dialogs), 1); // the PROJECTOR block only
    EXPECT_TRUE(ipBoxShown);
    EXPECT_EQ(shownChanges, 1);
    ASSERT_TRUE(WaitWrites(1));
    SettingsRecord now = Sim().Record();
    EXPECT_EQ(CNetworkFields(now).Mac(), (MacAddress{0x00, 0x1A, 0x7E, 0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(CNetworkFields(now).Mac(), CNetworkFields(before).Mac());
    EXPECT_EQ(CProjectorFields(now).Name(), "Other Room");
    EXPECT_TRUE(message.isEmpty());
    // The operator is told what was written, and from where.
    EXPECT_TRUE(information.contains(QString::fromStdString(file))) << information.toStdString();
    EXPECT_TRUE(information.contains(QStringLiteral("1"))) << information.toStdString();

    // A damaged file: a message, and nothing is written.
    std::string text = BackupText(theirs, Session().Info(), 0);
    // Changing PAD=01 to PAD=00 damages the file. Import must fail before the preview, so
    // shownChanges stays -1.
    text.replace(text.find("PAD=01"), 6, "PAD=00");
    std::ofstream(file, std::ios::trunc) << text;
    shownChanges = -1;
    EXPECT_EQ(ImportAllSettings(nullptr, Session(), dialogs), 0);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(shownChanges, -1);
    ASSERT_TRUE(Settle());
    // Only the first import's write is in the log.
    EXPECT_EQ(Sim().WriteLog().size(), 1u);
}

TEST_F(SettingsPages, Rs485PageIsALayoutOfSixteenRows) {
    CTabPageEXT485 page;
    for (int k = 1; k <= 16; ++k) {
        char name[32];
        // Names run from IDC_EXT485_COMBO_01_KEYMAP to _16_KEYMAP, with two-digit zero-padded
        // numbers.
        std::snprintf(name, sizeof(name), "IDC_EXT485_COMBO_%02d_KEYMAP", k);
        auto* keymap = Child<QComboBox>(&page, name);
        ASSERT_NE(keymap, nullptr);
        EXPECT_EQ(keymap->itemText(0), "KEY MAP NONE");
    }
    // The page also carries its header widget under this name.
    EXPECT_NE(page.findChild<QWidget*>("IDC_PAGEEXT485_HEADER"), nullptr);
}
} // namespace
