// Host names are looked up off the loop's thread and answered on it, within a time-out; the
// resolver is this test's own, so no lookup leaves the machine.
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "LinkTestSupport.h"
#include "common/HostResolver.h"
#include "manager/link/HostLookup.h"

using namespace linktest;
using talvo::keldra::CHostLookup;
using talvo::keldra::HostLookupResult;

namespace {

// Knows "known.test"; holds "slow.test" until released; knows nothing else. Its state lives
// as long as a lookup thread still uses it.
class TestResolver {
public:
    // Installs the resolver for the test; the lambda captures its own copy of the shared State
    // pointer, so a lookup thread that outlives this object still has a valid mutex and flag to
    // wait on.
    TestResolver() {
        talvo::SetHostResolver([state = m_state](const std::string& host, in_addr& address) {
            // Written on whichever thread calls the resolver and read by the test's thread, hence
            // the atomic; each call overwrites it, so it names the thread of the latest lookup.
            state->lookedUpOn = std::this_thread::get_id();
            // slow.test blocks until Release sets released, then resolves to loopback like
            // known.test; the predicate wait returns at once if Release ran first.
            if (host == "slow.test") {
                std::unique_lock<std::mutex> lock(state->lock);
                state->changed.wait(lock, [&] { return state->released; });
            }
            if (host != "known.test" && host != "slow.test") return EAI_NONAME;
            address.s_addr = htonl(INADDR_LOOPBACK);
            return 0;
        });
    }
    // Releases before uninstalling, so a lookup still parked on slow.test finishes instead of
    // waiting for ever on a flag no one will set.
    ~TestResolver() {
        Release();
        talvo::SetHostResolver(nullptr);
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    std::thread::id LookedUpOn() const { return m_state->lookedUpOn.load(); }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        std::atomic<std::thread::id> lookedUpOn{};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

TEST(HostLookup, NamesAreLookedUpOffTheLoopThreadAndAnsweredOnIt) {
    TestResolver resolver;
    CCountingLoop loop;
    CHostLookup lookup(loop);
    const struct {
        const char* host;
        HostLookupResult result;
    } rows[] = {{"known.test", HostLookupResult::Found}, {"unknown.test", HostLookupResult::NotFound}};
    // Both rows reuse one CHostLookup, so the second row also shows that a finished lookup can be
    // started again.
    for (const auto& row : rows) {
        bool answered = false;
        HostLookupResult result{};
        std::thread::id answeredOn;
        lookup.Start(row.host, [&](HostLookupResult r) {
            answered = true;
            result = r;
            answeredOn = std::this_thread::get_id();
        });
        EXPECT_TRUE(lookup.Running());
        ASSERT_TRUE(loop.RunUntil([&] { return answered; }, 10000ms)) << row.host;
        EXPECT_EQ(result, row.result) << row.host;
        EXPECT_NE(resolver.LookedUpOn(), std::this_thread::get_id()) << "looked up off the loop's thread";
        EXPECT_EQ(answeredOn, std::this_thread::get_id()) << "answered on the loop's thread";
        EXPECT_FALSE(lookup.Running());
    }
    // A dotted address needs no name server.
    in_addr address{};
    EXPECT_EQ(talvo::ResolveIpv4("127.0.0.7", address), 0);
    EXPECT_EQ(ntohl(address.s_addr), 0x7F000007u);
}

TEST(HostLookup, ANameServerThatDoesNotAnswerInTimeCountsAsNoAnswerAndALateAnswerIsDropped) {
    TestResolver resolver;
    CCountingLoop loop;
    CHostLookup lookup(loop);
    int answers = 0;
    HostLookupResult result{};
    // slow.test blocks until Release, so only the 200 ms time-out can answer; releasing afterwards
    // and running the loop 300 ms more gives a late result time to arrive.
    lookup.Start("slow.test", [&](HostLookupResult r) {
        ++answers;
        result = r;
    }, 200ms);
    ASSERT_TRUE(loop.RunUntil([&] { return answers > 0; }, 10000ms));
    EXPECT_EQ(result, HostLookupResult::NoAnswer);
    resolver.Release();
    loop.RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(answers, 1) << "the late answer is dropped";
}

TEST(HostLookup, ALookupCancelledOrDestroyedBeforeItsAnswerNeverAnswers) {
    TestResolver resolver;
    CCountingLoop loop;
    int answers = 0;
    {
        // Destroyed while its lookup is still blocked on slow.test; the second lookup is cancelled
        // instead, and Release then lets both resolver calls finish while the loop runs.
        CHostLookup lookup(loop);
        lookup.Start("slow.test", [&](HostLookupResult) { ++answers; });
    }
    CHostLookup again(loop);
    again.Start("slow.test", [&](HostLookupResult) { ++answers; });
    again.Cancel();
    EXPECT_FALSE(again.Running());
    resolver.Release();
    loop.RunUntil([] { return false; }, 500ms);
    EXPECT_EQ(answers, 0);
}
