/*
 * Checks the stores kept between runs: the frame profile values and the autostart entry, each in
 * private folders chosen through environment variables. It also checks the setup program launch,
 * first with a recording runner and then with a real script.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/tests/TempFolder.h"
#include "manager/frame/AppLook.h"
#include "manager/frame/AutoStart.h"
#include "manager/frame/SetupUtility.h"
#include "common/RegistryFunc.h"

#include <set>
#include <thread>

using namespace talvo::frame;

namespace {

// Points the per-user and the machine registry stores at a private folder for one test.
struct RegistryFolders {
    // The folder both stores point at is a member, so it is made before the constructor body sets
    // the variables.
    TempFolder dir;
    RegistryFolders() {
        // The third argument, 1, overwrites any value already in the environment.
        setenv("TALVO_USER_CONFIG_DIR", dir.file("user").c_str(), 1);
        setenv("TALVO_MACHINE_DIR", dir.file("machine").c_str(), 1);
    }
    // Unsetting the variables on destruction sends later tests back to the default stores; they
    // are process-wide, so they affect every test in the process.
    ~RegistryFolders() {
        unsetenv("TALVO_USER_CONFIG_DIR");
        unsetenv("TALVO_MACHINE_DIR");
    }
};

}  // namespace

TEST(FrameProfile, TheLookIsKeptAcrossStartsAndDefaultsTo224) {
    RegistryFolders folders;
    // An empty store gives 224.
    EXPECT_EQ(CFrameProfile::LoadLook(), 224);
    EXPECT_TRUE(CFrameProfile::StoreLook(227));
    EXPECT_EQ(CFrameProfile::LoadLook(), 227);
    // The store does not check the value: one outside the look ids is stored and read back
    // unchanged.
    EXPECT_TRUE(CFrameProfile::StoreLook(12345));
    EXPECT_EQ(CFrameProfile::LoadLook(), 12345) << "an unknown value is kept as it is";
}

TEST(FrameProfile, ThePlacementBytesSurviveTheStore) {
    RegistryFolders folders;
    EXPECT_EQ(CFrameProfile::LoadPlacement(), "");
    // The explicit length 14 keeps the zero byte and everything after it; without it the literal
    // would stop at the zero byte.
    std::string bytes("\x01\x00\xff\x7f geometry", 14);
    EXPECT_TRUE(CFrameProfile::StorePlacement(bytes));
    EXPECT_EQ(CFrameProfile::LoadPlacement(), bytes);
}

TEST(FrameProfile, TheLayoutAndTheStatusBarAreKeptBesideThePlacement) {
    RegistryFolders folders;
    EXPECT_EQ(CFrameProfile::LoadLayout(), "");
    EXPECT_TRUE(CFrameProfile::LoadStatusBarShown()) << "shown until hidden once";
    // Length 10 likewise keeps the leading zero bytes.
    const std::string layout("\x00\x00\x00\xff docks", 10);
    const std::string placement("geometry", 8);
    EXPECT_TRUE(CFrameProfile::StoreLayout(layout));
    EXPECT_TRUE(CFrameProfile::StorePlacement(placement));
    EXPECT_TRUE(CFrameProfile::StoreStatusBarShown(false));
    EXPECT_EQ(CFrameProfile::LoadLayout(), layout);
    EXPECT_EQ(CFrameProfile::LoadPlacement(), placement) << "each in a value of its own";
    EXPECT_FALSE(CFrameProfile::LoadStatusBarShown());
    EXPECT_TRUE(CFrameProfile::StoreStatusBarShown(true));
    EXPECT_TRUE(CFrameProfile::LoadStatusBarShown());
}

TEST(AutoStart, TheEntryStartsTheManagerWithStartupAndGoesWhenTurnedOff) {
    TempFolder dir;
    std::string folder = dir.file("autostart");
    EXPECT_TRUE(SetAutoStart(true, "/opt/talvo/bin/talvomon", folder));
    std::string text = TempFolder::read(folder + "/TalvoManager.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    // The executable path is quoted and followed by /startup, the logon switch.
    EXPECT_NE(text.find("\nExec=\"/opt/talvo/bin/talvomon\" /startup\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_TRUE(SetAutoStart(false, "/opt/talvo/bin/talvomon", folder));
    EXPECT_FALSE(std::filesystem::exists(folder + "/TalvoManager.desktop"));
    // Turning the entry off twice returns true both times.
    EXPECT_TRUE(SetAutoStart(false, "/opt/talvo/bin/talvomon", folder)) << "removing a missing entry is no failure";
}

TEST(AutoStart, APathWithQuotesDollarsAndPercentsCannotBreakOutOfItsArgument) {
    // In the expected text, the path's quotes and dollar sign each carry a backslash, itself
    // doubled, and the percent sign is doubled, so the whole path stays one quoted argument.
    std::string text = AutoStartEntryText("/home/a \"b\"/$HOME/100%/talvomon");
    EXPECT_NE(text.find("Exec=\"/home/a \\\\\"b\\\\\"/\\\\$HOME/100%%/talvomon\" /startup\n"), std::string::npos) << text;
    // A line feed in the path must not start a new Exec line.
    EXPECT_EQ(AutoStartEntryText("/a\nExec=evil").find("\nExec=evil"), std::string::npos);
}

TEST(AutoStart, TheFolderFollowsXdgConfigHome) {
    // The old value is saved and then put back, or removed if there was none, so later tests see
    // the environment unchanged.
    const char* old = getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/some-config", 1);
    EXPECT_EQ(AutoStartFolder(), "/tmp/some-config/autostart");
    EXPECT_EQ(AutoStartEntryPath(), "/tmp/some-config/autostart/TalvoManager.desktop");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

namespace {

struct Runs {
    std::vector<std::string> programs;
    std::vector<std::vector<std::string>> args;
    std::set<std::string> working;
    // The returned runner captures this, so it records into this Runs object; it returns 1 only
    // for programs listed in working.
    ProgramRunner runner() {
        return [this](const std::string& program, const std::vector<std::string>& a) {
            programs.push_back(program);
            args.push_back(a);
            return working.count(program) ? 1 : 0;
        };
    }
};

// A failing ASSERT inside a void helper ends only this helper, not the calling test.
void WriteUtilityPath(const std::string& path) {
    CRegistryFunc reg(talvo::RegistryRoot::LocalMachine, false);
    ASSERT_TRUE(reg.CreateKey("SOFTWARE\\Velkoran Electronics\\TalvoUtility"));
    ASSERT_TRUE(reg.WriteString("Path", path));
}

}  // namespace

TEST(SetupUtility, TheInstalledFolderComesFirstThenTheManagersOwn) {
    RegistryFolders folders;
    Runs runs;
    // An empty address returns 0 before any runner call.
    EXPECT_EQ(LaunchSetupUtility("", "/opt/talvo/bin", runs.runner()), 0);
    EXPECT_TRUE(runs.programs.empty()) << "no address, nothing started";

    runs.working = {"/opt/talvo/bin/TalvoUtility"};
    EXPECT_EQ(LaunchSetupUtility("10.1.2.3", "/opt/talvo/bin", runs.runner()), 1);
    EXPECT_EQ(runs.programs, (std::vector<std::string>{"/opt/talvo/bin/TalvoUtility"})) << "no Path value";
    EXPECT_EQ(runs.args[0], (std::vector<std::string>{"/ip=10.1.2.3"}));

    WriteUtilityPath("/usr/lib/talvoset/");
    // Assigning a fresh Runs clears the records, and a new runner is made after each reset.
    runs = Runs{};
    runs.working = {"/usr/lib/talvoset/TalvoUtility", "/opt/talvo/bin/TalvoUtility"};
    EXPECT_EQ(LaunchSetupUtility("10.1.2.3", "/opt/talvo/bin", runs.runner()), 1);
    EXPECT_EQ(runs.programs, (std::vector<std::string>{"/usr/lib/talvoset/TalvoUtility"}));

    runs = Runs{};
    runs.working = {"/opt/talvo/bin/TalvoUtility"};
    EXPECT_EQ(LaunchSetupUtility("10.1.2.3", "/opt/talvo/bin", runs.runner()), 1);
    EXPECT_EQ(runs.programs,
              (std::vector<std::string>{"/usr/lib/talvoset/TalvoUtility", "/opt/talvo/bin/TalvoUtility"}))
        << "the installed one failed: the manager's folder next";

    runs = Runs{};
    // With no program working, both folders are tried and 0 comes back.
    EXPECT_EQ(LaunchSetupUtility("10.1.2.3", "/opt/talvo/bin", runs.runner()), 0) << "neither starts";
}

TEST(SetupUtility, TheRealProgramRunsWithoutAShellAndWithoutWaiting) {
    RegistryFolders folders;
    TempFolder dir;
    // A stand-in setup program that records its arguments and then blocks until told.
    std::string script = dir.write("bin/TalvoUtility",
                                   "#!/bin/sh\nd=$(dirname \"$0\")\necho \"$@\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n"
                                   "while [ -d \"$d\" ] && [ ! -e \"$d/go\" ]; do sleep 0.05; done\n");
    // Owner read, write and execute only, so the script can be run.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // An address with shell characters reaches the program as one argument and runs nothing.
    EXPECT_EQ(LaunchSetupUtility("10.0.0.1;touch pwned", dir.file("bin")), 1);
    std::string args;
    // Polls up to 1000 times, 10 ms apart. The script writes a temporary file and renames it, so a
    // partly written file is never read.
    for (int i = 0; i < 1000 && args.empty(); ++i) {
        args = TempFolder::read(dir.file("bin/args.txt"));
        if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(args, "/ip=10.0.0.1;touch pwned\n") << "returned while the program still runs";
    // A relative name, so this checks the test's working directory for a file the address text
    // would create if it ran as a command.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    // Creating go ends the script's loop; the loop also ends once the folder is gone.
    dir.write("bin/go", "");
}
