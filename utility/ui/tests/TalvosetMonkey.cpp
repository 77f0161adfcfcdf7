// Talvoset's window under the monkey: random but valid input for the minutes asked, while its
// two simulated controllers (one on a pseudo-terminal and UDP, one on UDP only) go silent and
// speak again, change their status, split their replies and send noise before them.
//     talvoset-monkey --minutes N --seed S [--stall-limit MS] [--trace]
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/StartupUtils.h"
#include "common/qt/Monkey.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/link/PortRegistry.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainFrm.h"
#include "utility/ui/tests/WindowTestKit.h"

using namespace talvo;

namespace {

// The members are built in their listed order and destroyed in reverse. So state sets its
// environment and registry folders before any controller or the app exists, and the app goes
// before the controllers.
struct World {
    testkit::CWindowTestState state;
    std::vector<std::unique_ptr<sim::CDunvelSimulator>> controllers;
    std::unique_ptr<CMainApp> app;

    // The first controller keeps its serial side, and the second is UDP only. The UDP port each
    // one gets is read back through UdpPort() in main. On the first failed start this returns
    // false at once, and controllers already started stay in the vector.
    bool Prepare() {
        sim::SimulatorOptions serial;
        serial.udpPort = 0;
        sim::SimulatorOptions network;
        network.serial = false;
        network.udpPort = 0;
        for (const sim::SimulatorOptions& options : {serial, network}) {
            controllers.push_back(std::make_unique<sim::CDunvelSimulator>(options));
            if (!controllers.back()->Start()) {
                std::fprintf(stderr, "talvoset-monkey: dunvel-sim did not start\n");
                return false;
            }
        }
        // Only the first controller's device path is configured, so the port search sees just that
        // one device.
        const std::string device = controllers[0]->DevicePath();
        CPortRegistry::Instance().NumberOf(device);
        CPortRegistry::Instance().SetConfiguredDevices({device});
        // main hands this folder to the monkey as its file folder, so it must exist first.
        std::filesystem::create_directories(state.Path() + "/files");
        return true;
    }

    // The window starts with an empty command line, whatever arguments the monkey was given. A
    // failed InitInstance yields null instead of a frame.
    QWidget* Start() {
        SetCommandLine(std::vector<std::string>{});
        app = std::make_unique<CMainApp>();
        if (!app->InitInstance()) return nullptr;
        return app->Frame();
    }

    void Change(CMonkeyPlan& plan, CMonkeyTally& tally) {
        // Pick(2) takes controller 0 or 1, and Pick(5) takes one of five changes. The default case
        // sets the controller speaking again, so silence does not stay switched on.
        sim::CDunvelSimulator& controller = *controllers[static_cast<std::size_t>(plan.Pick(2))];
        switch (plan.Pick(5)) {
            case 0:
                controller.Controller().SetSilent(!controller.Controller().Silent());
                tally.Note("controller silent or speaking");
                break;
            case 1: {
                // The new status is eight random bytes.
                std::array<uint8_t, 8> status{};
                for (uint8_t& b : status) b = static_cast<uint8_t>(plan.Pick(256));
                controller.Controller().SetStatus(status);
                tally.Note("controller status changed");
                break;
            }
            case 2:
                controller.Serial().SetSplitReplies(plan.Chance(50));
                tally.Note("serial replies split or whole");
                break;
            case 3:
                controller.Serial().SetGarbageBeforeReplies(plan.Chance(30));
                tally.Note("serial noise on or off");
                break;
            default:
                // Back to speaking, so that the window meets a working controller too.
                controller.Controller().SetSilent(false);
                tally.Note("controller speaking");
                break;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The QApplication must exist before the world's app creates any widget.
    QApplication application(argc, argv);
    World world;
    if (!world.Prepare()) return 1;
    qt::MonkeyProgram program;
    program.fileFolder = QString::fromStdString(world.state.Path() + "/files");
    for (const auto& controller : world.controllers)
        program.texts.push_back("127.0.0.1:" + std::to_string(controller->UdpPort()));
    program.start = [&world] { return world.Start(); };
    program.stop = [&world] { world.app.reset(); };
    // The world changes every 1500 ms of the run.
    program.worldPeriodMs = 1500;
    program.changeWorld = [&world](CMonkeyPlan& plan, CMonkeyTally& tally) { world.Change(plan, tally); };
    const int status = qt::RunMonkey("talvoset", std::vector<std::string>(argv + 1, argv + argc), program);
    // The controllers are stopped after the run. The app was already reset through program.stop.
    for (auto& controller : world.controllers) controller->Stop();
    return status;
}
