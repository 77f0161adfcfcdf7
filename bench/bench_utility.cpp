// Benchmark of the setup utility's serial link against the simulated controller on a
// pseudo-terminal paced at 9600 baud: a full read-all, one write of every block, and a
// 64 KiB firmware upload started from Talvoset's firmware page in its window (offscreen),
// so the answers travel the window's own road: the port's reader, the form on the Qt event
// loop, the page's logic and its progress bar. Each time is set against the protocol's own
// minimum: the line time of every byte both ways plus the waits the protocol prescribes (at
// least 100 ms per queued frame and the writer's 10 ms pause after it, 1 ms before each
// firmware record).
//   bench_utility [--baud RATE] [--upload-kib N]
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/StartupUtils.h"
#include "utility/config/SettingsRecord.h"
#include "utility/firmware/AtmegaFw.h"
#include "utility/ui/firmware/TabPageUPDATE.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/tests/SimFixture.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
constexpr double kMinFrameGap = 0.100;
constexpr double kWriterPause = CDunvelComm::kWriterPollMs / 1000.0;
constexpr double kRecordPause = 0.001;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void Report(const char* what, double measured, double minimum) {
    std::printf("%-52s %8.3f s   protocol minimum %8.3f s   ratio %.3f\n", what, measured, minimum, measured / minimum);
}

// A firmware file of about `bytes` bytes in records of 128 data bytes.
std::string WriteImage(size_t bytes, size_t& records) {
    std::vector<uint8_t> file;
    records = 0;
    while (file.size() + 3 < bytes) {
        size_t n = std::min<size_t>(128, bytes - file.size() - 3);
        file.push_back(static_cast<uint8_t>(n >> 8));
        file.push_back(static_cast<uint8_t>(n & 0xFF));
        for (size_t i = 0; i < n; ++i)
            file.push_back(static_cast<uint8_t>(i * 31 + records));
        ++records;
    }
    file.push_back(CAtmegaFw::kEndMark);
    char pattern[] = "/tmp/talvo-bench-fw-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0 || ::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) std::exit(1);
    ::close(fd);
    return pattern;
}

// Runs the Qt event loop until done holds or the time-out passes.
bool RunWindowUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
    return done();
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int baud = 9600;
    size_t uploadKib = 64;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--baud")) baud = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--upload-kib")) uploadKib = static_cast<size_t>(std::atoi(argv[i + 1]));
    }
    if (baud <= 0) baud = 9600;
    const double byteTime = 10.0 / baud;

    CSimFixture f;
    sim::SimulatorOptions options;
    options.baud = baud;
    auto& controller = f.AddSimulator(options);
    f.UsePorts({controller.DevicePath()});
    std::printf("serial link against the simulated controller, pseudo-terminal paced at %d baud\n", baud);

    // Read-all: the port search probes the one port and the reply connects.
    auto start = Clock::now();
    if (!f.Connect(30s)) {
        std::printf("no connection\n");
        return 1;
    }
    Report("full read-all (6 + 467 bytes)", Seconds(Clock::now() - start), (6 + kReadAllReplyLength) * byteTime);

    // One write of every block, whole, each awaiting its answer.
    CDunvelProc& session = f.form->Session();
    double minimum = 0;
    start = Clock::now();
    for (int i = 0; i < kRecordBlockCount; ++i) {
        const BlockLayout& layout = GetBlockLayout(static_cast<RecordBlock>(i));
        std::vector<uint8_t> bytes = session.Record().Slice(layout.block, 0, layout.size);
        for (auto& b : bytes)
            b ^= 0x01;
        session.WriteChange(session.Record().Store(layout.block, 0, bytes));
        minimum += std::max(kMinFrameGap, (10 + layout.size + 10) * byteTime) + kWriterPause;
    }
    if (!f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_WRITE) == kRecordBlockCount; }, 60s)) {
        std::printf("the writes were not all answered\n");
        return 1;
    }
    Report("one write of each of the 6 blocks (437 bytes)", Seconds(Clock::now() - start), minimum);
    if (controller.Controller().Record() != session.Record()) std::printf("warning: records differ after the writes\n");

    // Firmware upload of 64 KiB from the firmware page of Talvoset's window. The headless form
    // lets go of the port, and the window connects to the same controller.
    f.form->Disconnect();
    size_t records = 0;
    std::string path = WriteImage(uploadKib * 1024, records);
    CAtmegaFw image;
    if (!image.LoadFile(path.c_str())) return 1;
    char state[] = "/tmp/talvo-bench-state-XXXXXX";
    if (!::mkdtemp(state)) return 1;
    // The window's registry, data folder and settings backup stay out of the user's.
    ::setenv("TALVO_MACHINE_DIR", (std::string(state) + "/machine").c_str(), 1);
    ::setenv("TALVO_USER_CONFIG_DIR", (std::string(state) + "/user").c_str(), 1);
    ::setenv("TALVO_DATA_DIR", (std::string(state) + "/data").c_str(), 1);
    SetCommandLine({});
    double uploadTime = 0;
    CFirmwareUpload::State result = CFirmwareUpload::State::Idle;
    {
        CMainApp app;
        app.InitInstance();
        CMainForm* form = app.Frame()->Form();
        form->findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_CONNECT"))->click();
        if (!RunWindowUntil([&] { return form->Session().IsConnected(); }, 30s)) {
            std::printf("the window did not connect\n");
            return 1;
        }
        form->TabControl()->setCurrentIndex(CMainForm::kTabFirmware);
        CTabPageUPDATE* page = app.Frame()->FirmwarePage();
        if (!page->Logic().ChooseFile(path)) return 1;
        auto* startButton = page->findChild<QPushButton*>(QStringLiteral("IDC_FIRMWARE_BUTTON_START"));
        start = Clock::now();
        startButton->click();
        const bool finished =
            RunWindowUntil([&] { return !page->Logic().UploadRunning(); }, std::chrono::seconds(30 + uploadKib * 4));
        uploadTime = Seconds(Clock::now() - start);
        result = page->Logic().LastResult();
        if (!finished) {
            std::printf("the upload did not finish\n");
            return 1;
        }
    }
    ::unlink(path.c_str());
    std::filesystem::remove_all(state);
    if (result != CFirmwareUpload::State::Completed) {
        std::printf("the upload failed\n");
        return 1;
    }
    // Start sequence and ready answer, then each record and its answer, and the pause before it.
    minimum = (4 + 1 + image.Size() + records) * byteTime + records * kRecordPause;
    char what[80];
    std::snprintf(what, sizeof(what), "firmware page upload of %u bytes (%zu records)", image.Size(), records);
    Report(what, uploadTime, minimum);
    std::printf("firmware page upload over the line-rate minimum: %+.2f %% (goal: within 2 %%)\n",
                (uploadTime / minimum - 1.0) * 100.0);
    bool same = controller.BootLoader().Image() == std::vector<uint8_t>(image.Image(), image.Image() + image.Size());
    std::printf("uploaded image %s the file\n", same ? "equals" : "DIFFERS FROM");
    return same ? 0 : 1;
}
