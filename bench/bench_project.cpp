// Opens and saves a project of 1000 sites (10 tabs x 10 groups x 10 sites) through the
// manager's project operations and prints the times. Goal: each under 50 ms.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "manager/model/Data.h"
#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectReader.h"
#include "manager/model/ProjectWriter.h"

using Clock = std::chrono::steady_clock;
using talvo::CData;
using talvo::CProjectFile;

namespace {

// An odd count makes times[size / 2] the true middle value, here the 11th of 21 sorted times.
constexpr int kRuns = 21;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs fn kRuns times and returns the durations in ascending order. Print relies on that order for
// its median, minimum and maximum.
template <typename Fn> std::vector<double> Time(Fn&& fn) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        fn();
        times.push_back(Milliseconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times;
}

void Print(const char* what, const std::vector<double>& times) {
    std::printf("%-44s median %7.2f ms   min %7.2f ms   max %7.2f ms\n", what, times[times.size() / 2], times.front(),
                times.back());
}

void FillModel(talvo::CSiteModel& model) {
    char name[64];
    for (int m = 0; m < 10; ++m) {
        std::snprintf(name, sizeof(name), "Building %02d", m);
        const int mp = model.AddModel(name);
        for (int g = 0; g < 10; ++g) {
            std::snprintf(name, sizeof(name), "Floor %02d", g);
            const int gp = model.AddGroup(mp, name);
            for (int s = 0; s < 10; ++s) {
                char addr[32];
                std::snprintf(name, sizeof(name), "Room %d%02d", g + 1, s);
                std::snprintf(addr, sizeof(addr), "10.%d.%d.%d:65535", m, g, s + 10);
                model.AddSite(mp, gp, name, addr, "", "Projector on the left wall\\r\\nKey at the front desk");
            }
        }
    }
}

} // namespace

int main() {
    char pattern[] = "/tmp/talvo-bench-project-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = made;
    const std::string dataFolder = folder + "/";
    const std::string path = folder + "/plan.xml";
    int failures = 0;
    {
        // The braces make data and project end before remove_all deletes their folder.
        CData data(dataFolder, "Talvomon", folder + "/machine.key");
        CProjectFile project(data, talvo::ProjectServices{});
        FillModel(data.model);
        // This first save writes the file at path, which the printed size and the timed opens
        // need. The printed 1000 is a literal, not a count taken from the model.
        if (project.SaveProject(path) != 1) ++failures;
        std::printf("project: %d sites, %zu bytes\n", 1000, std::filesystem::file_size(path));

        Print("save (SaveProject: XML, atomic write, OPENFILE)", Time([&] { failures += project.SaveProject() != 1; }));
        Print("  of which building the XML bytes", Time([&] { (void)talvo::WriteProjectXml(data.model); }));
        // Each open also counts as a failure if the reloaded model does not have 10 models.
        Print("open (OpenProject: OPENFILE, read, model)", Time([&] {
                  failures += project.OpenProject(path) != 1;
                  failures += data.model.GetModelCount() != 10;
              }));
        // The bytes are built once, outside the timed lambda, so only the parsing is timed.
        const std::string bytes = talvo::WriteProjectXml(data.model);
        Print("  of which parsing the XML bytes", Time([&] {
                  std::vector<talvo::MODELINFO> models;
                  failures += !talvo::ReadProjectXml(bytes.data(), bytes.size(), models);
              }));
    }
    std::filesystem::remove_all(folder);
    if (failures) std::printf("FAILED: %d operations did not succeed\n", failures);
    // Any failed operation in any of the timed runs makes the exit status 1.
    return failures ? 1 : 0;
}
