#pragma once
// One host name looked up the way the site links will look it up (common/HostResolver), on a
// thread of its own so that the user-interface thread never waits for a name server; the
// answer comes back on the dispatcher's thread. A lookup that takes longer than its time-out
// counts as unanswered. An answer still on its way when the lookup is destroyed or started
// again is dropped; the thread ends on its own.
#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/Dispatcher.h"

namespace talvo::keldra {

enum class HostLookupResult { Found, NotFound, NoAnswer };

class CHostLookup {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    explicit CHostLookup(IDispatcher& dispatcher);
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // The answer with the address found (zero unless Found).
    using AddressDone = std::function<void(HostLookupResult, in_addr)>;

    // Looks the host up; done runs once on the dispatcher's thread, unless the lookup is
    // cancelled first.
    void Start(const std::string& host, std::function<void(HostLookupResult)> done,
               std::chrono::milliseconds timeout = kDefaultTimeout);
    void Start(const std::string& host, AddressDone done, std::chrono::milliseconds timeout = kDefaultTimeout);
    void Cancel();
    bool Running() const { return m_pending != nullptr; }

private:
    struct Pending;
    void Finish(const std::shared_ptr<Pending>& pending, HostLookupResult result, in_addr address);

    IDispatcher& m_dispatcher;
    std::shared_ptr<Pending> m_pending;
};

}  // namespace talvo::keldra
