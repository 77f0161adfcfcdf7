#pragma once
// Host names to IPv4 addresses, looked up the one way every socket of the programs does: a
// dotted IPv4 address stands for itself, any other name goes to the system's resolver.
// Tests put a resolver of their own in its place, so that no lookup leaves the machine.
#include <netinet/in.h>

#include <functional>
#include <string>

namespace talvo {

// Whether the text is a dotted IPv4 address: four decimal numbers up to 255.
bool IsIpv4Address(const std::string& text);

// 0 with the address, or the resolver's error (an EAI_ code, never 0). Names may take the
// system's resolver a long time: call it off the user-interface thread where that matters.
int ResolveIpv4(const std::string& host, in_addr& address);

// The name lookup behind ResolveIpv4 (dotted addresses never reach it); empty restores the
// system's. Any thread.
using HostResolverFn = std::function<int(const std::string& host, in_addr& address)>;
void SetHostResolver(HostResolverFn resolver);

}  // namespace talvo
