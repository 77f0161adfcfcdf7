#pragma once
// The built-in demo: lecture rooms served by simulated controllers with lively activity and
// a few scripted troubles, plus one site without an address.
#include <string>
#include <vector>

#include "sim/keldra/KeldraSimulator.h"

namespace talvo::demo {

struct DemoSite {
    std::string name;
    int controller = -1; // simulated controller index; -1: the site has no address
};

struct DemoPlan {
    std::vector<DemoSite> sites;
    sim::KeldraSimOptions simulator;
};

// rooms controllers with activityPerMinute random changes each; the scripted troubles repeat
// every 90 seconds for the given run time (an hour when 0).
DemoPlan BuildDemoPlan(int rooms, double activityPerMinute, double seconds);

} // namespace talvo::demo
