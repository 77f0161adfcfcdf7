// A process killed with SIGKILL while it writes events as fast as it can: the workbook on disk
// stays readable throughout, and after the next Open it holds every event whose Write had
// returned at least a second before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "manager/log/Log.h"
#include "manager/log/tests/IndependentReaders.h"
#include "manager/log/tests/LogTestSupport.h"

using namespace talvo;
using namespace talvo::test;

namespace {

const LocalTime kNoon = At(2024, 3, 5, 12, 0, 0, 2);

// Runs in the child: logs numbered events until killed; *returned counts finished Writes.
[[noreturn]] void WriteUntilKilled(const std::string& folder, std::atomic<long>* returned) {
    CFakeClock clock(kNoon);
    CLog log(clock);
    log.Start(folder);
    for (long i = 0;; ++i) {
        log.Write("강의동", "그룹 'A'", "site " + std::to_string(i % 50), "10.0.0.1", "IDS_LOG_SORT_CONNINFO",
                  "event " + std::to_string(i));
        returned->store(i + 1);
        if (i % 8 == 7) usleep(1000); // heavy, but keeps the day file to a size readers check quickly
    }
}

} // namespace

TEST(LogCrash, AKillDuringHeavyWritingLosesNoEventOlderThanASecond) {
    TempFolder dir;
    auto* returned = static_cast<std::atomic<long>*>(
        mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(returned, MAP_FAILED);
    new (returned) std::atomic<long>(0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteUntilKilled(dir.path(), returned);

    // While the child writes, every look at the workbook finds a whole, readable file.
    std::string path = dir.file("20240305.xls");
    std::size_t lastSeen = 0;
    int looks = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until || returned->load() < 2000) {
        std::vector<LogRow> rows;
        if (access(path.c_str(), F_OK) == 0) {
            ASSERT_TRUE(ReadDayFile(path, rows)) << "the workbook on disk was not whole";
            EXPECT_GE(rows.size(), lastSeen);
            lastSeen = rows.size();
            ++looks;
        }
        usleep(50000);
        if (std::chrono::steady_clock::now() > until + std::chrono::seconds(60)) break;
    }
    long safe = returned->load(); // these Writes returned before the second below began
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    long attempted = returned->load();
    munmap(returned, sizeof(std::atomic<long>));
    EXPECT_GT(looks, 5);
    EXPECT_GT(lastSeen, 0u) << "rows showed up in the workbook while logging went on";

    std::vector<LogRow> before;
    ASSERT_TRUE(ReadDayFile(path, before)) << "the workbook left by the kill is whole";

    CFakeClock clock(kNoon);
    {
        CLog log(clock);
        ASSERT_TRUE(log.Open(path));
    }
    std::vector<LogRow> after;
    ASSERT_TRUE(ReadDayFile(path, after));
    ASSERT_GE(after.size(), static_cast<std::size_t>(safe));
    ASSERT_LE(after.size(), static_cast<std::size_t>(attempted + 1));
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i][7], "event " + std::to_string(i)) << "rows in order, none twice, none missing";
    }
    std::cout << "events written " << attempted << ", safe " << safe << ", in the workbook at the kill "
              << before.size() << ", after Open " << after.size() << "\n";
    EXPECT_EQ(CheckWithXlrd(path, ExpectedFor(after), dir.path()), "");
}
