// The main form's logic without a window, against simulated controllers on pseudo-terminals
// and on UDP loopback: connect and cancel rules, the factory reset and its question, the
// form's timers, the reactions to replies and the enable state.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <sys/file.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <unistd.h>

#include "common/LanguageText.h"
#include "utility/config/ConfigBackup.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/DeadUdpPort.h"
#include "utility/link/tests/SimFixture.h"
#include "utility/link/tests/SimOptions.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
// One silent port before the answering one, as a technician's machine has them.
struct SerialBench {
    // The silent port is listed first, so a serial search must probe it and move on before it
    // finds the controller.
    SerialBench() : silent(f.AddSimulator(SilentSerial())), controller(f.AddSimulator()) {
        f.UsePorts({silent.DevicePath(), controller.DevicePath()});
    }
    CMainFormLogic& logic() { return f.form->Logic(); }
    CDunvelProc& session() { return f.form->Session(); }
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 30s) {
        return f.form->RunUntil(pred, timeout);
    }

    // f is declared before the two references because members are built in declaration order and
    // both references are taken from f.
    CSimFixture f;
    sim::CDunvelSimulator& silent;
    sim::CDunvelSimulator& controller;
};

} // namespace

// A fresh form lists only the serial entry, keeps the box usable, and shows no status, no pages
// and no port.
TEST(MainFormLogic, StartsWithSerialOnlyAndAnEnabledEmptyForm) {
    CSimFixture f;
    CMainFormLogic& logic = f.form->Logic();
    EXPECT_EQ(logic.ConnectionEntries(), std::vector<std::string>{"SERIAL"});
    EXPECT_EQ(logic.ConnectionText(), "SERIAL");
    EXPECT_TRUE(logic.ConnectionBoxEnabled());
    EXPECT_EQ(logic.StatusKey(), "");
    EXPECT_FALSE(logic.PagesUsable());
    EXPECT_EQ(logic.PortText(), "");
}

TEST(MainFormLogic, AnAddressGivenAtStartIsSelectedAndConnectsWithoutAClick) {
    CEventLoop loop;
    sim::CDunvelSimulator controller(UdpOnly());
    ASSERT_TRUE(controller.Start());
    CHeadlessForm form(loop);
    // Create with an address adds it after SERIAL, selects it and posts the connect click to the
    // loop.
    form.Logic().Create(LoopbackAddressOf(controller));
    EXPECT_EQ(form.Logic().ConnectionEntries(), (std::vector<std::string>{"SERIAL", LoopbackAddressOf(controller)}));
    EXPECT_EQ(form.Logic().ConnectionText(), LoopbackAddressOf(controller));
    // No link exists until the loop runs the posted click.
    EXPECT_EQ(form.Session().NetworkLink(), nullptr) << "the click is posted, not run at once";
    ASSERT_TRUE(form.RunUntil([&] { return form.Session().IsConnected(); }, 20s));
    EXPECT_FALSE(form.Logic().ConnectionBoxEnabled());
    EXPECT_EQ(form.Logic().StatusKey(), CMainFormLogic::kKeyConnected) << "the search text gives way to the connection";
    EXPECT_TRUE(form.Logic().PagesUsable());
    EXPECT_EQ(form.Session().Record(), controller.Controller().Record());
    // The connect steps ran exactly once.
    EXPECT_EQ(form.Connections(), 1);
    controller.Stop();
}

TEST(MainFormLogic, ANetworkConnectShowsTheWaitingTextUntilTheControllerAnswers) {
    CEventLoop loop;
    sim::CDunvelSimulator controller(UdpOnly());
    ASSERT_TRUE(controller.Start());
    // The controller stays silent, so nothing ends the form's wait except the click below.
    controller.Controller().SetSilent(true);
    controller.Net().SetForcedSlot(12); // refuses the utility: the form keeps waiting
    CHeadlessForm form(loop);
    ASSERT_TRUE(form.ConnectNetwork(LoopbackAddressOf(controller)));
    EXPECT_EQ(form.Logic().StatusKey(), CMainFormLogic::kKeyNetworkSearch);
    EXPECT_FALSE(form.Logic().ConnectionBoxEnabled());
    // The click while waiting cancels: the box comes back, the link goes.
    form.Logic().ClickConnect();
    EXPECT_EQ(form.Session().NetworkLink(), nullptr);
    EXPECT_TRUE(form.Logic().ConnectionBoxEnabled());
    EXPECT_EQ(form.Logic().StatusKey(), "");
    controller.Stop();
}

TEST(MainFormLogic, ATypedAddressJoinsTheListOnceIgnoringCase) {
    CSimFixture f;
    CMainFormLogic& logic = f.form->Logic();
    // Port numbers beyond 65535 fail before any name is looked up.
    for (const char* text : {"Hall-A:70000", "hall-a:70000", "HALL-B:70000"}) {
        logic.SetConnectionText(text);
        logic.ClickConnect(); // fails, keeping its link
        logic.ClickConnect(); // removes the link again
        // Each pair of clicks ends with no link, so the next text starts from the same state.
        ASSERT_EQ(logic.Session().NetworkLink(), nullptr);
    }
    // The first spelling stays in the list and the repeat that differs only in case is dropped.
    EXPECT_EQ(logic.ConnectionEntries(), (std::vector<std::string>{"SERIAL", "Hall-A:70000", "HALL-B:70000"}));
}

TEST(MainFormLogic, AnAddressThatCannotBeUsedLeavesItsLinkUntilTheNextClick) {
    CSimFixture f;
    CMainFormLogic& logic = f.form->Logic();
    logic.SetConnectionText("127.0.0.1:70000"); // no such port
    // A failed address gives no message and no waiting status, but it leaves the link object in
    // place.
    logic.ClickConnect();
    EXPECT_TRUE(logic.ConnectionBoxEnabled()) << "no message, the box stays usable";
    EXPECT_EQ(logic.StatusKey(), "");
    EXPECT_NE(logic.Session().NetworkLink(), nullptr) << "the failed link object stays";
    logic.ClickConnect();
    EXPECT_EQ(logic.Session().NetworkLink(), nullptr) << "the next click only removes it";
    EXPECT_TRUE(logic.ConnectionBoxEnabled());
    // The clicks cycle: the one after a failure only removes the link, and the one after that
    // tries again.
    logic.ClickConnect();
    EXPECT_NE(logic.Session().NetworkLink(), nullptr) << "a further click starts again";
}

TEST(MainFormLogic, AHostNameThatIsNotFoundFreesTheBoxLikeAnAddressThatCannotBeUsed) {
    // The resolver answers no name, so every lookup fails without a name server.
    CDunvelSock::SetHostResolver([](const std::string&) { return std::optional<in_addr>(); });
    CSimFixture f;
    CMainFormLogic& logic = f.form->Logic();
    logic.SetConnectionText("nowhere.test:4001");
    logic.ClickConnect();
    EXPECT_FALSE(logic.ConnectionBoxEnabled()) << "the name is being looked up";
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyNetworkSearch);
    // The lookup finishes on the loop, and only then does the box come back.
    EXPECT_TRUE(f.form->RunUntil([&] { return logic.ConnectionBoxEnabled(); }, 10s))
        << "the failed lookup gives the box back";
    EXPECT_EQ(logic.StatusKey(), "");
    EXPECT_NE(logic.Session().NetworkLink(), nullptr) << "the failed link object stays";
    logic.ClickConnect();
    EXPECT_EQ(logic.Session().NetworkLink(), nullptr) << "the next click only removes it";
    // Clears the resolver set at the start of this test.
    CDunvelSock::SetHostResolver(nullptr);
}

TEST(MainFormLogic, AHostNameThatIsFoundConnectsLikeAnAddress) {
    CEventLoop loop;
    sim::CDunvelSimulator controller(UdpOnly());
    ASSERT_TRUE(controller.Start());
    // Names are answered here, without a name server.
    CDunvelSock::SetHostResolver([](const std::string& host) -> std::optional<in_addr> {
        if (host != "room-101.example") return std::nullopt;
        in_addr loopback{};
        inet_pton(AF_INET, "127.0.0.1", &loopback);
        return loopback;
    });
    CHeadlessForm form(loop);
    CMainFormLogic& logic = form.Logic();
    // The name carries the simulator's UDP port, so the resolved address reaches it.
    logic.SetConnectionText("room-101.example:" + std::to_string(controller.UdpPort()));
    logic.ClickConnect();
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyNetworkSearch);
    // Connecting by name ends in the same state as connecting by address.
    EXPECT_TRUE(form.RunUntil([&] { return logic.Session().IsConnected(); }, 20s));
    EXPECT_FALSE(logic.ConnectionBoxEnabled());
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyConnected);
    CDunvelSock::SetHostResolver(nullptr);
    controller.Stop();
}

TEST(MainFormLogic, SerialSearchFindsTheControllerBehindASilentPortAndShowsThePort) {
    SerialBench b;
    // With serial selected, a click starts the port search and disables the box.
    b.logic().ClickConnect();
    EXPECT_FALSE(b.logic().ConnectionBoxEnabled());
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeySearch);
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyConnected);
    EXPECT_FALSE(b.logic().ConnectionBoxEnabled());
    EXPECT_TRUE(b.logic().PagesUsable());
    // The port text reads COM<n>, an em dash, then the device path, with n taken from the path by
    // NumberOf.
    const int port = CSimFixture::NumberOf(b.controller.DevicePath());
    EXPECT_EQ(b.logic().PortText(), "COM" + std::to_string(port) + " \u2014 " + b.controller.DevicePath());
    // The silent port got exactly one read-all probe before the search moved on.
    EXPECT_EQ(b.silent.Controller().Counters().readAlls, 1);
}

TEST(MainFormLogic, AClickDuringTheSerialSearchCancelsItAndReenablesTheBox) {
    CSimFixture f;
    auto& a = f.AddSimulator(SilentSerial());
    auto& c = f.AddSimulator(SilentSerial());
    f.UsePorts({a.DevicePath(), c.DevicePath()});
    CMainFormLogic& logic = f.form->Logic();
    logic.ClickConnect();
    // Waits until the first port has been probed, so the cancel happens in the middle of the
    // search.
    ASSERT_TRUE(f.form->RunUntil([&] { return a.Controller().Counters().readAlls >= 1; }, 20s));
    EXPECT_FALSE(logic.ConnectionBoxEnabled());
    EXPECT_NE(logic.PortText(), "") << "the probed port is shown while searching";
    // The second click cancels: no serial link, the box is enabled, and the status and port text
    // are cleared.
    logic.ClickConnect();
    EXPECT_EQ(logic.Session().SerialLink(), nullptr);
    EXPECT_TRUE(logic.ConnectionBoxEnabled());
    EXPECT_EQ(logic.StatusKey(), "");
    EXPECT_EQ(logic.PortText(), "");
    // Nothing of the cancelled search goes on: no further probes reach the ports.
    const int probes = a.Controller().Counters().readAlls + c.Controller().Counters().readAlls;
    // A predicate that is never true makes RunUntil run the loop for the full 1.5 s.
    f.form->RunUntil([] { return false; }, 1500ms);
    // An unchanged count shows that the cancelled search sent no further probes.
    EXPECT_EQ(a.Controller().Counters().readAlls + c.Controller().Counters().readAlls, probes);
}

TEST(MainFormLogic, DisconnectShowsItsTextForTwoSecondsThenClearsTheLine) {
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    // A click while connected disconnects.
    b.logic().ClickConnect();
    EXPECT_FALSE(b.session().IsConnected());
    EXPECT_EQ(b.session().SerialLink(), nullptr);
    EXPECT_TRUE(b.logic().ConnectionBoxEnabled());
    EXPECT_FALSE(b.logic().PagesUsable());
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyDisconnect);
    // A timer clears the disconnect text; it is set now and is gone once it has fired.
    EXPECT_TRUE(b.f.form->Window()->IsTimerSet(CMainFormLogic::kStatusClearTimerId));
    ASSERT_TRUE(b.RunUntil([&] { return b.logic().StatusKey().empty(); }, 10s));
    EXPECT_FALSE(b.f.form->Window()->IsTimerSet(CMainFormLogic::kStatusClearTimerId));
}

TEST(MainFormLogic, FactoryResetWhileDisconnectedSearchesAsksAndNoLeavesTheControllerConnected) {
    SerialBench b;
    // The answer to the reset question will be No.
    b.f.form->SetAnswer(false);
    const SettingsRecord before = b.controller.Controller().Record();
    b.logic().SetConnectionText("127.0.0.1:9"); // a factory reset searches the serial ports whatever is typed
    // Without a connection the reset searches first, and it stays pending until the question asked
    // after connecting is answered.
    b.logic().ClickFactoryReset();
    EXPECT_TRUE(b.logic().PendingFactoryReset());
    EXPECT_FALSE(b.logic().ConnectionBoxEnabled());
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeySearch);
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    // Asked once, after the connection was found.
    EXPECT_EQ(b.f.form->Questions(), 1);
    EXPECT_FALSE(b.logic().PendingFactoryReset());
    EXPECT_EQ(b.f.form->Connections(), 1) << "the connect steps ran after the answer";
    // Waits 1.2 s to show that no reset arrives late.
    b.f.form->RunUntil([] { return false; }, 1200ms);
    EXPECT_EQ(b.controller.Controller().Counters().factoryResets, 0);
    EXPECT_TRUE(b.session().IsConnected());
    // The controller's record is unchanged.
    EXPECT_EQ(b.controller.Controller().Record(), before);
}

TEST(MainFormLogic, FactoryResetAnsweredYesResetsAndTheAcknowledgementDisconnects) {
    SerialBench b;
    b.f.form->SetAnswer(true);
    b.logic().ClickFactoryReset();
    // With Yes given before connecting, the reset reaches the controller once, and then its
    // acknowledgement drops the serial link.
    ASSERT_TRUE(b.RunUntil([&] { return b.controller.Controller().Counters().factoryResets == 1; }));
    ASSERT_TRUE(b.RunUntil([&] { return !b.session().IsConnected() && b.session().SerialLink() == nullptr; }));
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyDisconnect);
    EXPECT_TRUE(b.logic().ConnectionBoxEnabled());
    // One information message is shown.
    EXPECT_EQ(b.f.form->Informations().size(), 1u) << "the operator is told it was done";
}

TEST(MainFormLogic, FactoryResetWhileConnectedAsksFirstAndNoSendsNothing) {
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    // The answer is set only after connecting, so the question comes from the reset click.
    b.f.form->SetAnswer(false);
    b.logic().ClickFactoryReset();
    EXPECT_EQ(b.f.form->Questions(), 1);
    EXPECT_EQ(b.f.form->QuestionTexts()[0], TextBeforeLastBreak(CMainFormLogic::kKeyFactoryResetQuestion));
    // No factory reset timer is started after No.
    EXPECT_FALSE(b.f.form->Window()->IsTimerSet(CMainFormLogic::kFactoryResetTimerId));
    // Once this later frame has reached the controller, the zero reset count below cannot be a
    // reset still on its way.
    b.session().SendProjectorTest(0x01); // behind anything the click sent
    ASSERT_TRUE(b.RunUntil([&] { return b.controller.Controller().Counters().projectorActions.size() == 1; }));
    EXPECT_EQ(b.controller.Controller().Counters().factoryResets, 0);
    EXPECT_TRUE(b.session().IsConnected());
}

TEST(MainFormLogic, FactoryResetWhileConnectedAnsweredYesSavesResetsAndSaysWhereTheBackupIs) {
    SerialBench b;
    CTempFolder backups;
    // Backups go to a temporary folder that the test can read back.
    b.logic().SetBackupFolder(backups.Path());
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    const SettingsRecord before = b.session().Record();
    b.f.form->SetAnswer(true);
    b.logic().ClickFactoryReset();
    EXPECT_EQ(b.f.form->Questions(), 1);
    // Yes starts the factory reset timer.
    EXPECT_TRUE(b.f.form->Window()->IsTimerSet(CMainFormLogic::kFactoryResetTimerId));
    ASSERT_TRUE(b.RunUntil([&] { return !b.session().IsConnected(); }));
    EXPECT_EQ(b.controller.Controller().Counters().factoryResets, 1);
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyDisconnect);
    // The backup path starts with the chosen folder and holds the record read before the reset.
    const std::string backup = b.logic().LastBackup();
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(backup.rfind(backups.Path(), 0), 0u);
    BackupFile saved;
    ASSERT_EQ(ReadBackupFile(backup, saved), BackupReadResult::Ok);
    EXPECT_EQ(saved.record, before) << "the settings from before the reset";
    ASSERT_EQ(b.f.form->Informations().size(), 1u);
    // The information message names the backup file.
    EXPECT_NE(b.f.form->Informations()[0].find(backup), std::string::npos) << b.f.form->Informations()[0];
}

TEST(MainFormLogic, ABackupThatCannotBeWrittenIsAskedAboutBeforeTheReset) {
    SerialBench b;
    // A folder under /proc, where no backup file can be written.
    b.logic().SetBackupFolder("/proc/no-backups-here/");
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    b.f.form->SetAnswer(true);
    b.logic().ClickFactoryReset();
    // Yes to the reset, then a second question about the backup that cannot be written; Yes again
    // lets the reset go out.
    ASSERT_EQ(b.f.form->Questions(), 2) << "the reset, then the missing backup";
    EXPECT_NE(b.f.form->QuestionTexts()[1].find("/proc/no-backups-here/"), std::string::npos);
    ASSERT_TRUE(b.RunUntil([&] { return b.controller.Controller().Counters().factoryResets == 1; }));
}

TEST(MainFormLogic, AnUnacknowledgedFactoryResetSearchesAgainAndReconnectsWithTheNewRecord) {
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    b.controller.Controller().SetSilent(true); // the reset goes through, the answer does not
    b.f.form->SetAnswer(true);
    b.logic().ClickFactoryReset();
    // The reset goes unanswered, so the session disconnects and searches again while keeping its
    // serial link.
    ASSERT_TRUE(b.RunUntil([&] { return !b.session().IsConnected(); }, 15s)) << "after 4 s the search starts again";
    EXPECT_NE(b.session().SerialLink(), nullptr);
    EXPECT_FALSE(b.logic().PagesUsable()) << "pages wait for the controller's new record";
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeySearch);
    EXPECT_FALSE(b.logic().ConnectionBoxEnabled()) << "the connection box is left as it was";
    b.controller.Controller().SetSilent(false);
    // With answers back, the search reconnects with the controller's record; this is the second
    // run of the connect steps.
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    EXPECT_EQ(b.f.form->Connections(), 2);
    EXPECT_EQ(b.session().Record(), b.controller.Controller().Record());
}

TEST(MainFormLogic, AReadAllReplyWhileConnectedChangesTheRecordButDoesNotRedoTheConnectSteps) {
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    // Flips the lowest bit of the first byte so the record differs from the one read on connect.
    std::array<uint8_t, SettingsRecord::kSize> bytes = b.controller.Controller().Record().Bytes();
    bytes[0] ^= 0x01;
    SettingsRecord changed;
    changed.Assign(bytes.data());
    b.controller.Controller().SetRecord(changed);
    b.session().SendReadAll();
    // The second read-all reply, after the one from connecting.
    ASSERT_TRUE(b.RunUntil([&] { return b.f.form->ReplyCount(DEF_DUNVEL_CMD_READALL) == 2; }));
    EXPECT_EQ(b.session().Record(), changed);
    // The record is updated, but the connect steps still ran only once.
    EXPECT_EQ(b.f.form->Connections(), 1);
}

TEST(MainFormLogic, FirmwareVersionZeroKeepsThePagesDisabled) {
    SerialBench b;
    // A version whose first number is 0 still connects and runs the connect steps once, but the
    // pages stay unusable.
    b.controller.Controller().SetFirmwareVersion({0, 9, 1, 1});
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    EXPECT_FALSE(b.logic().PagesUsable());
    EXPECT_EQ(b.f.form->Connections(), 1);
}

TEST(MainFormLogic, AMissingMacEndIsCompletedAndWrittenOnConnect) {
    SerialBench b;
    std::array<uint8_t, SettingsRecord::kSize> bytes = b.controller.Controller().Record().Bytes();
    // The MAC starts at the network block's offset; its last two bytes are zeroed.
    const size_t mac = GetBlockLayout(RecordBlock::NETWORK).offset;
    bytes[mac + 4] = 0;
    bytes[mac + 5] = 0;
    SettingsRecord record;
    record.Assign(bytes.data());
    b.controller.Controller().SetRecord(record);
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    ASSERT_TRUE(b.RunUntil([&] { return !b.controller.Controller().WriteLog().empty(); }));
    // The first write the controller logged: six bytes at address 0x0030, the first four as they
    // were and the last two as the session's record now has them.
    const sim::WriteLogEntry write = b.controller.Controller().WriteLog().front();
    EXPECT_EQ(write.address, 0x0030);
    ASSERT_EQ(write.bytes.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(write.bytes.begin(), write.bytes.begin() + 4),
              std::vector<uint8_t>(record.Bytes().begin() + mac, record.Bytes().begin() + mac + 4));
    EXPECT_EQ(write.bytes[4], b.session().Record().Bytes()[mac + 4]);
    EXPECT_EQ(write.bytes[5], b.session().Record().Bytes()[mac + 5]);
}

TEST(MainFormLogic, AStatusReplyAsksTheNetworkPageForItsPicture) {
    // A view that only counts network status requests; its question and warning overrides do
    // nothing.
    struct View : IMainFormView {
        bool AskYesNo(const std::string&, const std::string&) override { return false; }
        void ShowWarning(const std::string&, const std::string&) override {}
        void ShowNetworkStatus() override { ++statusShown; }
        int statusShown = 0;
    } view;
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    b.logic().SetView(&view);
    // The first status byte, 0x40, has bit 6 set, which the session reports through StatusBit6.
    std::array<uint8_t, 8> status{0x40, 1, 2, 3, 4, 5, 6, 7};
    b.controller.Controller().SetStatus(status);
    // Pushes the controller's status frame down the serial line without a request.
    b.controller.Serial().Push(b.controller.Controller().StatusFrame());
    ASSERT_TRUE(b.RunUntil([&] { return view.statusShown == 1; }, 10s));
    EXPECT_TRUE(b.session().Info().StatusBit6());
    // The view lives in this test, so the form must not keep pointing at it.
    b.logic().SetView(nullptr);
}

TEST(MainFormLogic, DuringAnUploadSingleBytesGoToTheViewInsteadOfTheParser) {
    // A view that only collects the bytes handed to it during an upload.
    struct View : IMainFormView {
        bool AskYesNo(const std::string&, const std::string&) override { return false; }
        void ShowWarning(const std::string&, const std::string&) override {}
        void FirmwareByteArrived(uint8_t byte) override { bytes.push_back(byte); }
        std::vector<uint8_t> bytes;
    } view;
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    b.logic().SetView(&view);
    // While an upload runs, incoming bytes go to FirmwareByteArrived one by one.
    b.logic().SetUploadRunning(true);
    // A single byte, 0x11, pushed from the controller side.
    b.controller.Serial().Push({0x11});
    ASSERT_TRUE(b.RunUntil([&] { return view.bytes.size() == 1; }, 10s));
    EXPECT_EQ(view.bytes[0], 0x11);
    b.logic().SetUploadRunning(false);
    b.logic().SetView(nullptr);
}

namespace {
// Messages in English, from the language file in the source tree.
struct English {
    // A global built before the tests run sets the shared language source to the source tree's
    // files and loads English, so the message texts below come from the English file.
    English() {
        LanguageSource source;
        source.subFolder = "utility";
        source.fallbackName = "";
        source.baseFolder = TALVO_RESOURCES_DIR;
        SetLanguageSource(source);
        SetLanguage("English");
    }
};
const English g_english;

} // namespace

TEST(MainFormLogic, ADeadNetworkAddressIsToldAfterATimeOutAndNoStopsTrying) {
    CSimFixture f;
    CMainFormLogic& logic = f.form->Logic();
    // A UDP port that nothing answers on.
    const std::string address = "127.0.0.1:" + std::to_string(DeadUdpPort());
    // No to the question ends the attempt.
    f.form->SetAnswer(false);
    ASSERT_TRUE(f.form->ConnectNetwork(address));
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyNetworkSearch);
    // The question comes after a time-out, within 15 s, and it names the address.
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->Questions() == 1; }, 15s)) << "not a wait without end";
    EXPECT_NE(f.form->QuestionTexts()[0].find(address), std::string::npos) << f.form->QuestionTexts()[0];
    EXPECT_EQ(f.form->Session().NetworkLink(), nullptr) << "No stops trying";
    EXPECT_TRUE(logic.ConnectionBoxEnabled());
}

TEST(MainFormLogic, ANetworkControllerThatAnswersLateIsStillFoundInTheBackground) {
    CSimFixture f;
    sim::CDunvelSimulator& controller = f.AddSimulator(UdpOnly());
    // Stops the network side, so the port is dead until it is restarted.
    controller.Net().Stop(); // switched off: its port is dead for now
    const uint16_t port = controller.UdpPort();
    CMainFormLogic& logic = f.form->Logic();
    f.form->SetAnswer(true); // keep trying
    ASSERT_TRUE(f.form->ConnectNetwork("127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->Questions() == 1; }, 15s));
    // After Yes the status line shows the no-answer state, and its text contains the port.
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyNetworkNoAnswer);
    EXPECT_NE(logic.StatusText().find(std::to_string(port)), std::string::npos) << logic.StatusText();
    // Restarts on the same port; the kept link finds it without another question.
    ASSERT_TRUE(controller.Net().Start(port)); // switched on again
    ASSERT_TRUE(f.form->RunUntil([&] { return logic.Session().IsConnected(); }, 20s)) << "the link kept asking";
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyConnected);
    EXPECT_EQ(f.form->Questions(), 1) << "asked once";
}

TEST(MainFormLogic, ARefusingControllerIsNamedOnTheStatusLineAndAskedAgainUntilASlotFrees) {
    CSimFixture f;
    sim::CDunvelSimulator& controller = f.AddSimulator(UdpOnly());
    // Slot 10 is forced, so the controller refuses and the status text contains 10.
    controller.Net().SetForcedSlot(10);
    CMainFormLogic& logic = f.form->Logic();
    ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
    ASSERT_TRUE(f.form->RunUntil([&] { return logic.StatusKey() == CMainFormLogic::kKeyNetworkRefused; }, 10s));
    EXPECT_NE(logic.StatusText().find("10"), std::string::npos) << logic.StatusText();
    // Connection requests counted so far; the count must grow, which shows that the form asks
    // again.
    const int asked = controller.Net().Counters().connections;
    ASSERT_TRUE(f.form->RunUntil([&] { return controller.Net().Counters().connections > asked; }, 10s))
        << "the connection request goes out again";
    controller.Net().SetForcedSlot(-1); // a place frees
    ASSERT_TRUE(f.form->RunUntil([&] { return logic.Session().IsConnected(); }, 20s));
    EXPECT_EQ(logic.StatusKey(), CMainFormLogic::kKeyConnected);
    EXPECT_EQ(f.form->Questions(), 0) << "a controller that answers is no silent one";
}

TEST(MainFormLogic, ASerialControllerThatStopsAnsweringIsToldOnceAndItsReturnToo) {
    SerialBench b;
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyConnected);
    const std::string connected = b.logic().StatusText();
    // The connected text names the device path and a version starting with V2.
    EXPECT_NE(connected.find(b.controller.DevicePath()), std::string::npos) << connected;
    EXPECT_NE(connected.find("V2."), std::string::npos) << connected;
    b.controller.Controller().SetSilent(true); // the cable is pulled
    // Once silent, the controller stops answering requests and the logic enters its not-answering
    // state.
    ASSERT_TRUE(b.RunUntil([&] { return b.logic().NotAnswering(); }, 20s));
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyNotAnswering);
    // One warning, and it names the device path.
    ASSERT_EQ(b.f.form->Warnings().size(), 1u);
    EXPECT_NE(b.f.form->Warnings()[0].find(b.controller.DevicePath()), std::string::npos);
    // Further unanswered requests do not stack the warning.
    b.RunUntil([] { return false; }, 6s);
    // After 6 s more of unanswered requests there is still only one warning.
    EXPECT_EQ(b.f.form->Warnings().size(), 1u);
    b.controller.Controller().SetSilent(false);
    // Answers coming back clear the state and restore the connected status.
    ASSERT_TRUE(b.RunUntil([&] { return !b.logic().NotAnswering(); }, 20s));
    EXPECT_EQ(b.logic().StatusKey(), CMainFormLogic::kKeyConnected);
}

TEST(MainFormLogic, TheSearchNamesAPortHeldByAnotherProgramAndSaysWhenARoundFoundNothing) {
    CSimFixture f;
    auto& held = f.AddSimulator(SilentSerial());
    auto& silent = f.AddSimulator(SilentSerial());
    f.UsePorts({held.DevicePath(), silent.DevicePath()});
    // Another program holds the first port.
    int other = ::open(held.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // An exclusive, non-blocking lock on the first port, held by the test itself.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    CMainFormLogic& logic = f.form->Logic();
    logic.ClickConnect();
    // The held port appears as COM<n> followed by its path in parentheses.
    const std::string heldName = "COM" + std::to_string(CSimFixture::NumberOf(held.DevicePath())) + " (" +
                                 held.DevicePath() + ")";
    ASSERT_TRUE(f.form->RunUntil([&] { return logic.StatusText().find(heldName) != std::string::npos; }, 10s))
        << logic.StatusText();
    // The busy text is formatted from the busy key with that name.
    EXPECT_NE(logic.StatusText().find(FormatText(CMainFormLogic::kKeyPortsBusy, heldName.c_str())), std::string::npos);
    // A round over both ports ends with the nothing-found text, formatted with 2, at the start of
    // the status line.
    ASSERT_TRUE(f.form->RunUntil(
        [&] { return logic.StatusText().find(FormatText(CMainFormLogic::kKeySearchNothing, 2)) == 0; }, 15s))
        << logic.StatusText();
    EXPECT_NE(logic.StatusText().find(heldName), std::string::npos) << "still named after the round";
    ::close(other);
    // This click cancels the search that is still running.
    logic.ClickConnect();
}

TEST(MainFormLogic, DisconnectingWithPendingEditsAsksAndARefusedApplyKeepsTheConnection) {
    // Reports its sections only while edits are pending; ApplyPending clears them only when
    // applyWorks is set, and DiscardPending always clears them.
    struct Edits : IPendingEdits {
        std::vector<std::string> PendingSections() override { return pending ? sections : std::vector<std::string>{}; }
        bool ApplyPending() override {
            ++applied;
            if (applyWorks) pending = false;
            return applyWorks;
        }
        void DiscardPending() override {
            ++discarded;
            pending = false;
        }
        std::vector<std::string> sections{"Web-based monitoring"};
        bool pending = true, applyWorks = false;
        int applied = 0, discarded = 0;
    } edits;
    SerialBench b;
    b.logic().SetPendingEdits(&edits);
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));

    b.f.form->SetAnswer(true); // apply, which is refused
    b.logic().ClickConnect();
    // The question lists the pending section names.
    EXPECT_EQ(b.f.form->Questions(), 1);
    EXPECT_NE(b.f.form->QuestionTexts()[0].find("Web-based monitoring"), std::string::npos);
    EXPECT_EQ(edits.applied, 1);
    EXPECT_TRUE(b.session().IsConnected()) << "the operator stays to correct the value";

    b.f.form->SetAnswer(false); // discard
    // No discards the edits and disconnects.
    b.logic().ClickConnect();
    EXPECT_EQ(edits.discarded, 1);
    EXPECT_FALSE(b.session().IsConnected());

    // Without pending edits nothing is asked.
    b.logic().ClickConnect();
    ASSERT_TRUE(b.RunUntil([&] { return b.session().IsConnected(); }));
    b.logic().ClickConnect();
    // The count is still two, because with nothing pending the last disconnect asked nothing.
    EXPECT_EQ(b.f.form->Questions(), 2);
    EXPECT_FALSE(b.session().IsConnected());
    // Detached before the local edits object goes out of scope.
    b.logic().SetPendingEdits(nullptr);
}
