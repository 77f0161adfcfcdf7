/*
 * Turns host text into one IPv4 address. Dotted text converts directly and an empty name fails.
 * Any other name goes to a replaceable resolver kept in a mutex-guarded global, or to getaddrinfo
 * when none is set.
 */
#include "common/HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>

namespace talvo {

namespace {

std::mutex g_lock;
HostResolverFn g_resolver;  // empty: the system's

int SystemResolve(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (rc != 0 || !result) {
        if (result) freeaddrinfo(result);
        return rc != 0 ? rc : EAI_NONAME;
    }
    // Only the first result is used; the AF_INET hint makes its address a sockaddr_in.
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return 0;
}

}  // namespace

bool IsIpv4Address(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

int ResolveIpv4(const std::string& host, in_addr& address) {
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return 0;
    if (host.empty()) return EAI_NONAME;
    HostResolverFn resolver;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The resolver is copied under the lock and called outside it, so a slow lookup does not
        // block SetHostResolver or other lookups.
        resolver = g_resolver;
    }
    const int rc = resolver ? resolver(host, address) : SystemResolve(host, address);
    return rc;
}

void SetHostResolver(HostResolverFn resolver) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_resolver = std::move(resolver);
}

}  // namespace talvo
