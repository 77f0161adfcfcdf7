// Talvomon's window under the monkey: random but valid input for the minutes asked, while its
// four simulated rooms go silent, speak again, restart, refuse, send noise and change their
// status, and another manager in a process of its own adds a site to the shared project and
// saves it every few seconds, so the window's reloads meet open menus and dialogs.
//     talvomon-monkey --minutes N --seed S [--stall-limit MS] [--trace]
#include <QApplication>
#include <QProcess>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/qt/Monkey.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "server/testing/PhpServer.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::ui;

namespace {

const std::string kCode = "monkey-code";
constexpr int kRooms = 4;

// World gathers the simulated rooms, the shared server, the manager window and the colleague
// process; Prepare must succeed before Start is called, and Change relies on both the rooms and
// the server running.
struct World {
    testhome::Home home;
    std::unique_ptr<testing::CPhpServer> server;
    std::unique_ptr<sim::CKeldraSimulator> rooms;
    std::unique_ptr<CMainApp> app;
    QProcess colleague;  // the second manager, one save at a time
    int colleagueSaves = 0;
    int colleagueFailures = 0;

    // The simulator starts first because each site's address in the project needs a room's port
    // from GetPort; the server comes second because the project file is written into its storage
    // folder.
    bool Prepare() {
        sim::KeldraSimOptions options;
        options.count = kRooms;
        rooms = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        if (!rooms->Start(&error)) {
            std::fprintf(stderr, "talvomon-monkey: keldra-sim did not start: %s\n", error.c_str());
            return false;
        }
        server = std::make_unique<testing::CPhpServer>(testing::CPhpServer::Options{{kCode}});
        if (!server->Start()) {
            std::fprintf(stderr, "talvomon-monkey: the shared server did not start:\n%s\n", server->Log().c_str());
            return false;
        }
        // kCode is both the storage folder's name and the cloud code given to the window and the
        // colleague, so all three work on the same campus.xml.
        const std::string folder = server->StorageDir() + "/" + kCode;
        std::filesystem::create_directories(folder);
        std::ofstream out(folder + "/campus.xml");
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"North\">\n"
               "    <group name=\"Floor 1\">\n";
        for (int i = 0; i < kRooms; ++i)
            out << "      <site name=\"" << 101 + i << "\" addr=\"127.0.0.1:" << rooms->GetPort(i)
                << "\" link=\"\" desc=\"\"/>\n";
        out << "    </group>\n  </model>\n</root>\n";
        std::filesystem::create_directories(home.dir.file("files"));
        // Returning the stream's state makes a failed write of campus.xml fail the preparation
        // too.
        return static_cast<bool>(out);
    }

    // Start returns nullptr when StartManager gives no app. Otherwise the window polls the shared
    // server every 2000 ms, while the world changes every 1500 ms, so reloads keep arriving during
    // input.
    QWidget* Start() {
        AppOptions options = home.options();
        const std::string host = server->Host();
        options.adjustSettings = [host](ManagerSettings& s) {
            s.cloudHost = host;
            s.cloudCode = kCode;
        };
        options.pollInterval = std::chrono::milliseconds(2000);
        options.projectPath = "/campus.xml";
        app = testhome::StartManager(options);
        if (!app) return nullptr;
        return app->frame();
    }

    // Another manager saves the shared project: a site added and uploaded.
    void ColleagueSaves() {
        // Only one colleague runs at a time, and a call made while one is still running does
        // nothing.
        if (colleague.state() != QProcess::NotRunning) return;
        // The label counts every attempt so far, so after 2 saves and 1 failure the next one is
        // "colleague 3".
        colleague.start(QStringLiteral(SHARED_EDIT_TOOL),
                        {QString::fromStdString(server->Host()), QString::fromStdString(kCode),
                         QString::fromStdString(home.dir.file("colleague")), QStringLiteral("/campus.xml"),
                         QStringLiteral("colleague %1").arg(colleagueSaves + colleagueFailures)});
    }

    void Change(CMonkeyPlan& plan, CMonkeyTally& tally) {
        using sim::ActionKind;
        // The plan makes each choice here, so the same seed gives the same order of colleague
        // saves and room changes.
        if (plan.Chance(35)) {
            ColleagueSaves();
            tally.Note("colleague save started");
        }
        // Speak and Accept are each listed twice among the twelve entries, so they are picked
        // twice as often as any other kind.
        static const ActionKind kinds[] = {ActionKind::Power,   ActionKind::Error,  ActionKind::Motor,
                                           ActionKind::Silent,  ActionKind::Speak,  ActionKind::Speak,
                                           ActionKind::Refuse,  ActionKind::Accept, ActionKind::Accept,
                                           ActionKind::Restart, ActionKind::Malformed, ActionKind::Loss};
        sim::SimAction action;
        action.kind = kinds[plan.Pick(static_cast<int>(sizeof(kinds) / sizeof(kinds[0])))];
        switch (action.kind) {
            case ActionKind::Power:
            case ActionKind::Error:
                action.value = plan.Pick(256);
                break;
            case ActionKind::Motor:
                action.value = plan.Pick(4);
                action.motor = static_cast<sim::MotorCommand>(plan.Pick(3));
                break;
            case ActionKind::Silent:
                action.amount = 1 + plan.Pick(8);
                break;
            case ActionKind::Malformed:
                action.fault = static_cast<sim::ReplyFault>(1 + plan.Pick(6));
                action.count = 1 + plan.Pick(5);
                break;
            case ActionKind::Loss:
                action.value = plan.Pick(60);
                break;
            default:
                break;
        }
        // Only the room the plan picks receives the action, and the other rooms keep their state.
        rooms->Apply(plan.Pick(kRooms), action);
        tally.Note("room changes");
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    World world;
    if (!world.Prepare()) return 1;
    // A save counts only when the tool exits normally with code 0. A crash or any nonzero code
    // counts as a failure.
    QObject::connect(&world.colleague, &QProcess::finished, [&world](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            ++world.colleagueSaves;
        else
            ++world.colleagueFailures;
    });

    qt::MonkeyProgram program;
    // The desktop's file manager is no part of the run.
    program.skippedActions = {QStringLiteral("ID_FILE_LOGOPENPATH")};
    // File dialogs open in the folder that Prepare created.
    program.fileFolder = QString::fromStdString(world.home.dir.file("files"));
    // The texts the monkey can type include the rooms' real addresses, so typed sites can reach
    // live rooms.
    for (int i = 0; i < kRooms; ++i) program.texts.push_back("127.0.0.1:" + std::to_string(world.rooms->GetPort(i)));
    program.start = [&world] { return world.Start(); };
    // Stopping destroys the manager window by resetting the app.
    program.stop = [&world] { world.app.reset(); };
    program.worldPeriodMs = 1500;
    program.changeWorld = [&world](CMonkeyPlan& plan, CMonkeyTally& tally) { world.Change(plan, tally); };
    // Arguments after the program name go to RunMonkey, and its result becomes the exit status.
    const int status = qt::RunMonkey("talvomon", std::vector<std::string>(argv + 1, argv + argc), program);
    // Waiting up to 30000 ms lets a colleague that is still running finish, so its finished signal
    // is counted before the totals are printed.
    world.colleague.waitForFinished(30000);
    std::printf("talvomon monkey: the other manager saved %d times (%d saves refused or failed)\n",
                world.colleagueSaves, world.colleagueFailures);
    return status;
}
