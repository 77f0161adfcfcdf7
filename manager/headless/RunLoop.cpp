#include "manager/headless/RunLoop.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace talvo::headless {
namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void BlockStopSignals() {
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void RunUntilStopped(CEventLoop& loop, double seconds) {
    // Ctrl-C and SIGTERM are taken by one thread that stops the loop.
    sigset_t set = StopSignals();
    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&set, &signal);
        loop.stop();
    });
    TimerId limit = 0;
    if (seconds > 0)
        limit = loop.startTimer(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)), false,
                                [&] { loop.stop(); });
    loop.run();
    if (limit) loop.stopTimer(limit);
    // The loop has stopped: release the signal thread if no signal did.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
}

} // namespace talvo::headless
