// Firmware uploads through the firmware page's logic over a pseudo-terminal, paced at 9600
// baud, to the simulated controller's boot loader.
#include <gtest/gtest.h>

#include "common/LanguageText.h"
#include "utility/firmware/AtmegaFw.h"
#include "utility/link/tests/SimFixture.h"
#include "utility/link/tests/TempFolder.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using State = CFirmwareUpload::State;

namespace {
// An image of records of 128 data bytes (the last one shorter) and the end mark.
Bytes MakeImage(size_t dataBytes) {
    Bytes file;
    // The data bytes are bits 16 to 23 of a linear congruential sequence seeded with 7.
    // Neighbouring records therefore carry different bytes, and a misplaced or repeated record
    // shows in the received image.
    uint32_t value = 7;
    // Full records of 128 bytes, then one record of the rest. For example, 3000 bytes give 23
    // records and one of 56, 24 in all.
    for (size_t done = 0; done < dataBytes;) {
        size_t n = std::min<size_t>(128, dataBytes - done);
        file.push_back(static_cast<uint8_t>(n >> 8));
        file.push_back(static_cast<uint8_t>(n & 0xFF));
        for (size_t i = 0; i < n; ++i)
            file.push_back(static_cast<uint8_t>((value = value * 1103515245u + 12345u) >> 16));
        done += n;
    }
    file.push_back(CAtmegaFw::kEndMark);
    return file;
}

// Simulator options for a serial link paced at 9600 baud, so records arrive at line speed rather
// than all at once.
sim::SimulatorOptions Paced() {
    sim::SimulatorOptions options;
    options.baud = 9600;
    return options;
}

struct UploadFixture : CSimFixture {
    sim::CDunvelSimulator* controller = nullptr;
    CTempFolder folder;
    std::string path;

    // Writes the image to the temporary folder and offers the device of its one paced simulator as
    // the only port.
    explicit UploadFixture(const Bytes& file) {
        path = folder.Write("firmware.bin", file);
        controller = &AddSimulator(Paced());
        UsePorts({controller->DevicePath()});
    }

    CUpdateForm& Page() { return form->Page(); }
    // Connects, starts the upload of path with the given watchdog tick, and runs the loop until
    // the upload ends, within 90 s. The && chain stops at the first step that fails, so true means
    // only that the upload finished, not that it completed.
    bool Upload(std::chrono::milliseconds tick = 250ms) {
        return Connect() && form->StartUpload(path, tick) &&
               form->RunUntil([&] { return form->UploadFinished(); }, 90s);
    }
    // What the simulated boot loader received. Tests compare it with the file minus its last byte,
    // because the end mark is never sent.
    Bytes Uploaded() const { return controller->BootLoader().Image(); }
    // The page is armed again for the same file, usable for another try.
    void ExpectRearmed() {
        EXPECT_EQ(Page().State(), UpdatePageState::Ready);
        EXPECT_EQ(Page().Path(), path);
        EXPECT_TRUE(Page().StartEnabled());
        EXPECT_TRUE(Page().BrowseEnabled());
        EXPECT_EQ(Page().StageKey(), CUpdateForm::kKeyStageReady);
        // A rearmed page shows no progress but keeps the file, so another try needs no new choice.
        EXPECT_EQ(Page().ProgressPosition(), 0);
        EXPECT_TRUE(form->Logic().FormEnabled());
        EXPECT_FALSE(form->Logic().UploadRunning()) << "received bytes go to the frame parser again";
    }
    // The one failure message: an error naming the record and the reason.
    void ExpectFailureMessage(uint32_t record, const char* reasonKey) {
        ASSERT_EQ(form->Messages().size(), 1u) << "a failed upload is never silent";
        const CHeadlessForm::Message& message = form->Messages()[0];
        EXPECT_TRUE(message.error);
        // The caption is the part of the failure text after its last break.
        EXPECT_EQ(message.caption, TextAfterLastBreakOf(LoadText(CUpdateForm::kKeyFailed)));
        // The spaces around the number keep record 3 from matching inside 13 or 30.
        EXPECT_NE(message.text.find(" " + std::to_string(record) + " "), std::string::npos) << message.text;
        EXPECT_NE(message.text.find(LoadText(reasonKey)), std::string::npos) << message.text;
        // find of an empty string succeeds at 0, so the check above means something only when the
        // reason text is not empty.
        EXPECT_FALSE(LoadText(reasonKey).empty());
    }
};

// The page's texts from the English language file in the source tree.
struct English {
    // Points the text lookup at the utility resources of the source tree and selects English.
    English() {
        LanguageSource source;
        source.subFolder = "utility";
        source.fallbackName = "";
        source.baseFolder = TALVO_RESOURCES_DIR;
        SetLanguageSource(source);
        SetLanguage("English");
    }
};
// The object lives at namespace scope, so the language is set during static initialization, before
// any test runs.
const English g_english;
} // namespace

// 3000 data bytes make 24 records, hence 24 progress moves. The received image is the whole file
// but its end mark.
TEST(FirmwarePageUpload, AnImageArrivesByteForByteThenTheControllerIsDisconnectedAndTold) {
    Bytes file = MakeImage(3000);
    UploadFixture f(file);
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_EQ(f.Uploaded(), Bytes(file.begin(), file.end() - 1)) << "every record, length bytes included";
    EXPECT_EQ(f.form->Session().SerialLink(), nullptr) << "a completed upload disconnects";
    EXPECT_EQ(f.form->Logic().StatusKey(), CMainFormLogic::kKeyDisconnect);
    ASSERT_EQ(f.form->Messages().size(), 1u);
    EXPECT_FALSE(f.form->Messages()[0].error);
    // The completion message is not an error, and its text is the part before the last break of
    // the completed key.
    EXPECT_EQ(f.form->Messages()[0].text, TextBeforeLastBreak(CUpdateForm::kKeyCompleted));
    EXPECT_EQ(f.form->ProgressMoves(), 24) << "one progress step per record";
    EXPECT_TRUE(f.form->Logic().FormEnabled());
}

// 300 bytes make records of 128, 128 and 44. Whatever byte the boot loader first sends, it starts
// record 0, so each record arrives exactly once.
TEST(FirmwarePageUpload, TheFirstAnswerStartsRecordZeroWhateverByteItIs) {
    Bytes file = MakeImage(300);
    for (uint8_t ready : {uint8_t{0x11}, uint8_t{0x00}, uint8_t{0xA5}}) {
        UploadFixture f(file);
        f.controller->BootLoader().SetReadyAnswer(ready);
        ASSERT_TRUE(f.Upload()) << int(ready);
        EXPECT_EQ(f.form->UploadState(), State::Completed) << int(ready);
        EXPECT_EQ(f.controller->BootLoader().Receptions(), (std::vector<int>{1, 1, 1})) << int(ready);
        EXPECT_EQ(f.Uploaded(), Bytes(file.begin(), file.end() - 1)) << int(ready);
    }
}

// With Size() 0 the first answer already completes the upload, yet the page still disconnects and
// shows its message.
TEST(FirmwarePageUpload, AnImageOfTheEndMarkAloneCompletesAtOnceWithDisconnectAndMessage) {
    UploadFixture f(Bytes{CAtmegaFw::kEndMark});
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_TRUE(f.Uploaded().empty());
    EXPECT_TRUE(f.controller->BootLoader().Receptions().empty()) << "no record went out";
    EXPECT_EQ(f.form->Session().SerialLink(), nullptr);
    ASSERT_EQ(f.form->Messages().size(), 1u);
    EXPECT_FALSE(f.form->Messages()[0].error);
}

// 1000 bytes give eight records. The third, index 2, is refused four times, so it is sent five
// times and then acknowledged.
TEST(FirmwarePageUpload, ARecordRefusedFourTimesIsSentAgainEachTime) {
    Bytes file = MakeImage(1000);
    UploadFixture f(file);
    f.controller->BootLoader().RefuseRecord(2, 4);
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_EQ(f.controller->BootLoader().Receptions().at(2), 5);
    EXPECT_EQ(f.Uploaded(), Bytes(file.begin(), file.end() - 1));
}

// The fifth refusal exceeds kMaxRepeats after records 0 and 1 were acknowledged. The message names
// record 3 because record numbers count from 1.
TEST(FirmwarePageUpload, TheFifthRefusalEndsTheUploadWithTheFailureMessageAndARearmedPage) {
    UploadFixture f(MakeImage(1000));
    f.controller->BootLoader().RefuseRecord(2, 5);
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::TooManyRepeats);
    EXPECT_EQ(f.controller->BootLoader().Receptions().at(2), 5);
    EXPECT_EQ(f.controller->BootLoader().RecordsAcknowledged(), 2);
    f.ExpectFailureMessage(3, CUpdateForm::kKeyReasonRepeats);
    f.ExpectRearmed();
    // A failed upload leaves the serial connection as it was, unlike a completed one.
    EXPECT_NE(f.form->Session().SerialLink(), nullptr) << "the connection stays as it was";
    EXPECT_TRUE(f.form->Session().IsConnected());
}

TEST(FirmwarePageUpload, SilenceMidUploadEndsItAtTheFortyFirstTickWithTheFailureMessage) {
    UploadFixture f(MakeImage(1000));
    // After three acknowledgements the boot loader goes quiet while the fourth record waits.
    f.controller->BootLoader().SilentAfter(3);
    ASSERT_TRUE(f.Connect());
    ASSERT_TRUE(f.form->StartUpload(f.path));
    ASSERT_TRUE(f.form->RunUntil([&] { return f.controller->BootLoader().RecordsAcknowledged() == 3; }, 30s));
    // The clock starts once the third acknowledgement is seen; 41 ticks of 250 ms take 10.25 s.
    auto lastAnswer = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->UploadFinished(); }, 60s));
    EXPECT_EQ(f.form->UploadState(), State::NoAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - lastAnswer, 10s) << "41 ticks of 250 ms";
    f.ExpectFailureMessage(4, CUpdateForm::kKeyReasonSilent);
    f.ExpectRearmed();
    EXPECT_TRUE(f.form->Session().IsConnected());
}

TEST(FirmwarePageUpload, ABootLoaderThatNeverAnswersIsReportedAsNotStarted) {
    UploadFixture f(MakeImage(500));
    // The boot loader never answers, not even the start sequence. The reason is then the no-start
    // one, and the message names record 1 although no record was acknowledged. The 10 ms tick cuts
    // the wait to about 0.41 s.
    f.controller->BootLoader().SilentAfter(0);
    ASSERT_TRUE(f.Upload(10ms));
    EXPECT_EQ(f.form->UploadState(), State::NoAnswer);
    f.ExpectFailureMessage(1, CUpdateForm::kKeyReasonNoStart);
    f.ExpectRearmed();
}

TEST(FirmwarePageUpload, SeveralBytesAtOnceAreThrownAwayAndTheWatchdogDecides) {
    UploadFixture f(MakeImage(1000));
    // After record 1 the boot loader sends two bytes at once. The page drops both rather than
    // reading either as an answer, so no record follows, and the watchdog ends the upload with the
    // silent reason.
    f.controller->BootLoader().DoubleAnswerAt(1);
    ASSERT_TRUE(f.Upload(10ms));
    EXPECT_EQ(f.form->UploadState(), State::NoAnswer);
    EXPECT_EQ(f.controller->BootLoader().RecordsAcknowledged(), 2);
    EXPECT_EQ(f.controller->BootLoader().Receptions().size(), 2u) << "no record followed the double answer";
    f.ExpectFailureMessage(2, CUpdateForm::kKeyReasonSilent);
}

// 2000 bytes make 16 records. During the upload every control is off, and each is clicked here to
// show it changes nothing.
TEST(FirmwarePageUpload, WhileUploadingTheFormIsDisabledAndItsButtonsDoNothing) {
    UploadFixture f(MakeImage(2000));
    ASSERT_TRUE(f.Connect());
    ASSERT_TRUE(f.form->StartUpload(f.path));
    EXPECT_EQ(f.Page().State(), UpdatePageState::Uploading);
    EXPECT_EQ(f.Page().StageKey(), CUpdateForm::kKeyStageUploading);
    EXPECT_FALSE(f.Page().StartEnabled());
    EXPECT_FALSE(f.Page().BrowseEnabled());
    EXPECT_FALSE(f.Page().PathEnabled());
    EXPECT_FALSE(f.form->Logic().FormEnabled());
    ASSERT_TRUE(f.form->RunUntil([&] { return f.controller->BootLoader().RecordsAcknowledged() >= 2; }, 30s));
    f.form->Logic().ClickConnect();
    f.form->Logic().ClickFactoryReset();
    EXPECT_TRUE(f.form->Session().IsConnected()) << "the connect button does not cut the upload";
    f.Page().ClickStart();
    // Choosing a file is refused while an upload runs.
    EXPECT_FALSE(f.Page().ChooseFile(f.path));
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->UploadFinished(); }, 60s));
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_EQ(f.controller->Controller().Counters().factoryResets, 0);
    // Every record arrived exactly once, and the factory reset click reached nothing.
    EXPECT_EQ(f.controller->BootLoader().Receptions(), std::vector<int>(16, 1));
}

// ConfirmClose asks only while an upload runs. No keeps the upload going; Yes stops it and hands
// the serial line back.
TEST(FirmwarePageUpload, ClosingDuringAnUploadAsksAndNoKeepsItRunning) {
    UploadFixture f(MakeImage(2000));
    ASSERT_TRUE(f.Connect());
    EXPECT_TRUE(f.Page().ConfirmClose()) << "nothing to ask without an upload";
    EXPECT_EQ(f.form->Questions(), 0);
    ASSERT_TRUE(f.form->StartUpload(f.path));
    f.form->SetAnswer(false);
    EXPECT_FALSE(f.Page().ConfirmClose());
    EXPECT_EQ(f.form->Questions(), 1);
    EXPECT_TRUE(f.Page().UploadRunning());
    f.form->SetAnswer(true);
    EXPECT_TRUE(f.Page().ConfirmClose());
    EXPECT_EQ(f.form->Questions(), 2);
    EXPECT_FALSE(f.form->Logic().UploadRunning()) << "a Yes lets go of the serial line";
}

TEST(FirmwarePageUpload, TheSettingsAreSavedBeforeTheUploadStarts) {
    UploadFixture f(MakeImage(200));
    f.form->Logic().SetBackupFolder(f.folder.Path() + "/backup");
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    ASSERT_FALSE(f.Page().UploadBackup().empty());
    // The page's upload backup is the logic's last backup, so the settings were saved as part of
    // starting.
    EXPECT_EQ(f.Page().UploadBackup(), f.form->Logic().LastBackup());
}

TEST(FirmwarePage, AFileOf12345BytesGivesTheRange0To123AndARefusedFileDisablesStart) {
    CPrivateStores stores;
    CTempFolder folder;
    CEventLoop loop;
    CHeadlessForm form(loop);
    // The file is built in place: 12344 bytes of records, then the end mark at offset 12344.
    Bytes file(12345, 0);
    // Records of 0x0FF0 data bytes and one of the rest, then the end mark.
    size_t o = 0;
    // left counts the bytes still to fill, and each record takes 2 + n of them. From 12344 this
    // gives three records of 0x0FF0 = 4080 data bytes (4082 each) and one of 96, ending exactly at
    // 12344.
    for (size_t left = 12344; left > 0;) {
        size_t n = std::min<size_t>(0x0FF0, left - 2);
        file[o] = static_cast<uint8_t>(n >> 8);
        file[o + 1] = static_cast<uint8_t>(n & 0xFF);
        o += 2 + n;
        left -= 2 + n;
    }
    file[12344] = CAtmegaFw::kEndMark;
    const std::string good = folder.Write("good.bin", file);
    EXPECT_EQ(form.Page().State(), UpdatePageState::NoFile);
    EXPECT_FALSE(form.Page().StartEnabled());
    ASSERT_TRUE(form.Page().ChooseFile(good));
    EXPECT_EQ(form.Page().State(), UpdatePageState::Ready);
    // 12344 / 100 = 123.
    EXPECT_EQ(form.Page().ProgressRange(), 123);
    EXPECT_EQ(form.Page().ProgressPosition(), 0);
    EXPECT_EQ(form.Page().StageKey(), CUpdateForm::kKeyStageReady);
    EXPECT_TRUE(form.Page().StartEnabled());
    EXPECT_TRUE(form.Messages().empty());

    // The last byte is no longer the end mark, so the file is refused and the page drops its path.
    file.back() = 0xDD;
    ASSERT_FALSE(form.Page().ChooseFile(folder.Write("bad.bin", file)));
    EXPECT_EQ(form.Page().State(), UpdatePageState::NoFile);
    EXPECT_EQ(form.Page().Path(), "");
    EXPECT_EQ(form.Page().StageKey(), "");
    EXPECT_FALSE(form.Page().StartEnabled());
    EXPECT_TRUE(form.Page().BrowseEnabled());
    EXPECT_TRUE(form.Page().PathEnabled());
    ASSERT_EQ(form.Messages().size(), 1u);
    EXPECT_TRUE(form.Messages()[0].error);
    EXPECT_EQ(form.Messages()[0].text, TextBeforeLastBreak(CUpdateForm::kKeyFileError));

    // Without a serial link the start button starts nothing and re-arms the page.
    ASSERT_TRUE(form.Page().ChooseFile(good));
    // There is no serial link here, so ClickStart has nothing to upload to.
    form.Page().ClickStart();
    EXPECT_FALSE(form.Page().UploadRunning());
    EXPECT_EQ(form.Page().State(), UpdatePageState::Ready);
    EXPECT_TRUE(form.Logic().FormEnabled());
    // The chooser opens where the last file that loaded came from.
    EXPECT_EQ(form.Page().BrowseFolder(), folder.Path());
}

TEST(FirmwarePage, ConnectedOverTheNetworkThePageShowsStageThreeWithEverythingDisabled) {
    // A file is chosen first. Once the link is over UDP the page takes the network state, disables
    // every control and ignores start and file choices. Disconnecting returns it to Ready with
    // that earlier file.
    CSimFixture f;
    sim::SimulatorOptions options;
    options.serial = false;
    options.udpPort = 0;
    auto& controller = f.AddSimulator(options);
    CTempFolder folder;
    ASSERT_TRUE(f.form->Page().ChooseFile(folder.Write("fw.bin", MakeImage(500))));
    // The address uses the UDP port the simulator reports.
    ASSERT_TRUE(f.form->ConnectNetwork("127.0.0.1:" + std::to_string(controller.UdpPort())));
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->Session().IsConnected(); }, 30s));
    CUpdateForm& page = f.form->Page();
    EXPECT_EQ(page.State(), UpdatePageState::Network);
    EXPECT_EQ(page.StageKey(), CUpdateForm::kKeyStageNetwork);
    EXPECT_FALSE(page.PathEnabled());
    EXPECT_FALSE(page.BrowseEnabled());
    EXPECT_FALSE(page.StartEnabled());
    EXPECT_NE(page.InfoText().find(CUpdateForm::kModelName), std::string::npos);
    page.ClickStart();
    EXPECT_FALSE(page.UploadRunning());
    EXPECT_FALSE(page.ChooseFile(folder.Path() + "/fw.bin"));
    EXPECT_EQ(page.State(), UpdatePageState::Network);
    // Back to idle the page is usable again for a serial connection.
    f.form->Logic().ClickConnect();
    EXPECT_FALSE(f.form->Session().IsConnected());
    EXPECT_EQ(page.State(), UpdatePageState::Ready);
    EXPECT_EQ(page.InfoText(), "");
}

TEST(FirmwarePage, TheInformationLineShowsTheModelAndTheFourVersionNumbers) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    controller.Controller().SetFirmwareVersion({2, 4, 1, 5});
    f.UsePorts({controller.DevicePath()});
    EXPECT_EQ(f.form->Page().InfoText(), "");
    ASSERT_TRUE(f.Connect());
    // Before connecting the line is empty; after it, the line holds the model name and the four
    // numbers in the layout shown.
    EXPECT_EQ(f.form->Page().InfoText(), "DUNVEL CONTROLLER  V2.4. 1 5");
}
