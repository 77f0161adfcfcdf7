// Benchmark of the setup utility's serial link against the simulated controller on a
// pseudo-terminal paced at 9600 baud: a full read-all, one write of every block, and a
// 64 KiB firmware upload. Each time is set against the protocol's own minimum: the line
// time of every byte both ways plus the waits the protocol prescribes (at least 100 ms per
// queued frame and the writer's 10 ms pause after it, 1 ms before each firmware record).
//   bench_utility [--baud RATE] [--upload-kib N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utility/config/SettingsRecord.h"
#include "utility/firmware/AtmegaFw.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/tests/SimFixture.h"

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
} // namespace

int main(int argc, char** argv) {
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

    // Firmware upload of 64 KiB.
    size_t records = 0;
    std::string path = WriteImage(uploadKib * 1024, records);
    CAtmegaFw image;
    if (!image.LoadFile(path.c_str())) return 1;
    start = Clock::now();
    const bool finished =
        f.form->StartUpload(path) &&
        f.form->RunUntil([&] { return f.form->UploadFinished(); }, std::chrono::seconds(30 + uploadKib * 4));
    const double uploadTime = Seconds(Clock::now() - start);
    ::unlink(path.c_str());
    if (!finished) {
        std::printf("the upload did not finish\n");
        return 1;
    }
    if (f.form->UploadState() != CFirmwareUpload::State::Completed) {
        std::printf("the upload failed\n");
        return 1;
    }
    // Start sequence and ready answer, then each record and its answer, and the pause before it.
    minimum = (4 + 1 + image.Size() + records) * byteTime + records * kRecordPause;
    char what[80];
    std::snprintf(what, sizeof(what), "firmware upload of %u bytes (%zu records)", image.Size(), records);
    Report(what, uploadTime, minimum);
    bool same = controller.BootLoader().Image() == std::vector<uint8_t>(image.Image(), image.Image() + image.Size());
    std::printf("uploaded image %s the file\n", same ? "equals" : "DIFFERS FROM");
    return same ? 0 : 1;
}
