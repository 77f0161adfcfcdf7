// Firmware uploads over a pseudo-terminal to the simulated controller's boot loader.
#include <gtest/gtest.h>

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
    uint32_t value = 7;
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

struct UploadFixture : CSimFixture {
    sim::CDunvelSimulator* controller = nullptr;
    CTempFolder folder;
    CAtmegaFw image;

    explicit UploadFixture(const Bytes& file) {
        image.LoadFile(folder.Write("firmware.bin", file).c_str());
        controller = &AddSimulator();
        UsePorts({controller->DevicePath()});
    }

    bool Upload(std::chrono::milliseconds tick = 250ms) {
        return Connect() && form->StartUpload(image, tick) &&
               form->RunUntil([&] { return form->UploadFinished(); }, 60s);
    }
    Bytes Uploaded() const { return controller->BootLoader().Image(); }
};
} // namespace

TEST(FirmwareUploadToBootLoader, AnImageOfAFewThousandBytesArrivesByteForByte) {
    Bytes file = MakeImage(3000);
    UploadFixture f(file);
    ASSERT_GT(f.image.Size(), 0u);
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_EQ(f.Uploaded(), Bytes(file.begin(), file.end() - 1)) << "every record, length bytes included";
    EXPECT_EQ(f.form->Session().SerialLink(), nullptr) << "a completed upload disconnects";
}

TEST(FirmwareUploadToBootLoader, ARecordRefusedFourTimesIsSentAgainEachTime) {
    Bytes file = MakeImage(1000);
    UploadFixture f(file);
    f.controller->BootLoader().RefuseRecord(2, 4);
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_EQ(f.controller->BootLoader().Receptions().at(2), 5);
    EXPECT_EQ(f.Uploaded(), Bytes(file.begin(), file.end() - 1));
}

TEST(FirmwareUploadToBootLoader, TheFifthRefusalFailsTheUploadAndKeepsTheConnection) {
    UploadFixture f(MakeImage(1000));
    f.controller->BootLoader().RefuseRecord(2, 5);
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::TooManyRepeats);
    EXPECT_EQ(f.controller->BootLoader().Receptions().at(2), 5);
    EXPECT_EQ(f.controller->BootLoader().RecordsAcknowledged(), 2);
    EXPECT_NE(f.form->Session().SerialLink(), nullptr);
}

TEST(FirmwareUploadToBootLoader, SilenceEndsTheUploadAtTheFortyFirstTick) {
    UploadFixture f(MakeImage(1000));
    f.controller->BootLoader().SilentAfter(3);
    ASSERT_TRUE(f.Connect());
    ASSERT_TRUE(f.form->StartUpload(f.image));
    ASSERT_TRUE(f.form->RunUntil([&] { return f.controller->BootLoader().RecordsAcknowledged() == 3; }, 30s));
    auto lastAnswer = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->UploadFinished(); }, 60s));
    EXPECT_EQ(f.form->UploadState(), State::NoAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - lastAnswer, 10s) << "41 ticks of 250 ms";
}

TEST(FirmwareUploadToBootLoader, SeveralBytesAtOnceAreThrownAwayAndTheWatchdogDecides) {
    UploadFixture f(MakeImage(1000));
    f.controller->BootLoader().DoubleAnswerAt(1);
    ASSERT_TRUE(f.Upload(10ms));
    EXPECT_EQ(f.form->UploadState(), State::NoAnswer);
    EXPECT_EQ(f.controller->BootLoader().RecordsAcknowledged(), 2);
    EXPECT_EQ(f.controller->BootLoader().Receptions().size(), 2u) << "no record followed the double answer";
}

TEST(FirmwareUploadToBootLoader, AnImageOfTheEndMarkAloneCompletesAtOnce) {
    UploadFixture f(Bytes{CAtmegaFw::kEndMark});
    ASSERT_TRUE(f.Upload());
    EXPECT_EQ(f.form->UploadState(), State::Completed);
    EXPECT_TRUE(f.Uploaded().empty());
    EXPECT_EQ(f.form->Session().SerialLink(), nullptr);
}
