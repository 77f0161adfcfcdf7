#include "demo/DemoPlan.h"

#include <cmath>

namespace talvo::demo {

namespace {
const char* const kBuildings[] = {"Main Hall", "Science", "Engineering", "Library", "Arts", "Law", "Medicine", "Music"};

// Troubles of one 90-second cycle: who, when (seconds into the cycle) and what.
struct Trouble {
    int room; // index into the rooms; negative counts from the last room
    double at;
    const char* action;
};
const Trouble kCycle[] = {
    {3, 20, "silent 25"}, // stops answering: the link is lost, then comes back
    {7, 30, "restart"},   // reboots with a new slot number
    {11, 5, "refuse"},    // restarts and then refuses the manager for a while
    {11, 6, "restart"},     {11, 40, "accept"}, {15, 50, "malformed badsum 8"}, // a burst of damaged replies
    {19, 60, "ignore 21"}, // status requests go unanswered for a while
    {19, 75, "ignore off"},
};
} // namespace

DemoPlan BuildDemoPlan(int rooms, double activityPerMinute, double seconds) {
    DemoPlan plan;
    const int buildings = static_cast<int>(std::size(kBuildings));
    const int perBuilding = std::max(1, (rooms + buildings - 1) / buildings);
    for (int i = 0; i < rooms; ++i) {
        int floorRoom = 101 + i % perBuilding;
        plan.sites.push_back(
            {std::string(kBuildings[(i / perBuilding) % buildings]) + " " + std::to_string(floorRoom), i});
    }
    // One more controller that never answers, and a site whose address was never filled in.
    plan.sites.push_back({"Annex 900", rooms});
    plan.sites.push_back({"Storage (no address)", -1});

    sim::KeldraSimOptions& options = plan.simulator;
    options.count = rooms + 1;
    options.activityPerMinute = activityPerMinute;
    options.keepLogInMemory = false;
    options.timing.motorRunTime = std::chrono::milliseconds(8000);

    auto add = [&](double at, int first, int last, const std::string& action) {
        sim::ScriptEntry entry;
        std::string line = std::to_string(at) + " " + std::to_string(first) + "-" + std::to_string(last) + " " + action;
        if (sim::ParseScriptLine(line, entry, nullptr) == sim::ParseResult::Entry) options.script.push_back(entry);
    };
    add(0, rooms, rooms, "silent");
    add(0, rooms, rooms, "activity 0");
    const double runTime = seconds > 0 ? seconds : 3600;
    for (double cycle = 0; cycle < runTime; cycle += 90) {
        for (const Trouble& t : kCycle) {
            int room = t.room >= 0 ? t.room : rooms + t.room;
            if (room < 0 || room >= rooms) continue;
            add(cycle + t.at, room, room, t.action);
        }
    }
    return plan;
}

} // namespace talvo::demo
