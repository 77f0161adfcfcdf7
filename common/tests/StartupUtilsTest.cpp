/*
 * Checks the start-up helpers: switch lookup on the command line, text splitting, folder creation,
 * data and program folder lookup, starting programs, and writing embedded resources to disk. The
 * tests change process-wide state (the stored command line and environment variables) and put it
 * back at the end so later tests start clean. Each file test works inside a TempFolder that is
 * removed with its contents when the test ends.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/BinResource.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"

using namespace talvo;
using namespace std::chrono_literals;

namespace {
// Embedded into this test program from common/tests/data by the build.
constexpr int kTestResourceId = 9901;

// Polls up to 1000 times at 10 ms, about 10 s in all, because the test does not assume the started
// program has finished when RunProgram returns; it returns false if the file never appears.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}
}  // namespace

TEST(StartupUtils, SwitchesMatchWholeArgumentsAndKeySwitchesYieldTheirValue) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* switchText;
        int length;
        std::string value;
    } rows[] = {
        {"a switch written in capitals matches", {"/STARTUP"}, "/startup", 8, "/startup"},
        {"a switch matches in any argument", {"/debug", "/startup"}, "/startup", 8, "/startup"},
        {"an argument continuing after the switch does not match", {"/startupx"}, "/startup", 0, ""},
        {"an absent switch gives 0", {}, "/startup", 0, ""},
        {"a key switch yields the address and its length", {"/ip=10.0.0.5"}, "ip=", 8, "10.0.0.5"},
        {"a key switch ignores case and keeps the value as given", {"/IP=Host.Local"}, "ip=", 10, "Host.Local"},
        {"a key switch without value gives 0", {"/ip="}, "ip=", 0, ""},
        {"the first matching argument decides", {"/ip=1.1.1.1", "/ip=2.2.2.2"}, "ip=", 7, "1.1.1.1"},
    };
    for (const auto& row : rows) {
        SetCommandLine(row.args);
        // Seeded with "stale" so the row proves GetSwitch overwrites the output, even with an
        // empty string when nothing matches.
        std::string value = "stale";
        EXPECT_EQ(GetSwitch(row.switchText, &value), row.length) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
        // The form without an output pointer must return the same count.
        EXPECT_EQ(GetSwitch(row.switchText), row.length) << row.name << " (without output)";
    }
    // argv[0] is skipped, and "/Debug" matches "/debug" regardless of case, giving its length 6.
    const char* argv[] = {"talvomon", "/Debug"};
    SetCommandLine(2, argv);
    EXPECT_EQ(GetSwitch("/debug"), 6) << "the program name is not an argument";
    // Clears the stored command line so later tests see no switches.
    SetCommandLine(std::vector<std::string>{});
}

TEST(StartupUtils, SplitTextGivesEveryPieceBetweenSeparators) {
    const struct {
        const char* name;
        std::string text, separator;
        bool trim;
        std::vector<std::string> pieces;
    } rows[] = {
        {"a trailing separator gives a last empty piece", "1,0,", ",", false, {"1", "0", ""}},
        {"trimming removes blanks around every piece", " 1, 0 ,\t1 ", ",", true, {"1", "0", "1"}},
        {"without trimming blanks stay", " 1, 0", ",", false, {" 1", " 0"}},
        {"an empty text gives one empty piece", "", ",", false, {""}},
        {"a text without separator is one piece", "Korean", "|", false, {"Korean"}},
        {"a font descriptor splits at the bar", "NanumGothicCoding | f_ngc.tmp", "|", true,
         {"NanumGothicCoding", "f_ngc.tmp"}},
        {"a longer separator", "08:00:00 ~ 18:00:00", " ~ ", false, {"08:00:00", "18:00:00"}},
    };
    for (const auto& row : rows) {
        // The "stale" entry checks that SplitText replaces the vector rather than appending to it;
        // for example "1,0," must give exactly "1", "0", "".
        std::vector<std::string> pieces{"stale"};
        EXPECT_EQ(SplitText(row.text, row.separator, row.trim, pieces), static_cast<int>(row.pieces.size())) << row.name;
        EXPECT_EQ(pieces, row.pieces) << row.name;
    }
}

TEST(StartupUtils, CreateDirectoryPathMakesEveryMissingFolder) {
    TempFolder dir;
    std::string deep = dir.file("Talvomon/log/2024");
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // A second call on an existing path, with a trailing slash, still succeeds.
    EXPECT_TRUE(CreateDirectoryPath(deep + "/")) << "an existing path and a trailing slash are fine";
    dir.write("plain-file", "x");
    // Fails when a path component is a plain file rather than a folder.
    EXPECT_FALSE(CreateDirectoryPath(dir.file("plain-file/below")));
    EXPECT_FALSE(CreateDirectoryPath(dir.file(std::string(300, 'a')))) << "longer than 255 characters";
    EXPECT_FALSE(CreateDirectoryPath(""));
}

// TALVO_DATA_DIR wins: the doubled trailing slash shrinks to one, and a subfolder name is appended
// with its own trailing slash.
TEST(StartupUtils, TheDataFolderFollowsTheOverride) {
    ::setenv("TALVO_DATA_DIR", "/tmp/talvo-data-test//", 1);
    EXPECT_EQ(GetDataFolder(), "/tmp/talvo-data-test/");
    EXPECT_EQ(GetDataFolder("Talvomon"), "/tmp/talvo-data-test/Talvomon/");
    ::unsetenv("TALVO_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    // With the override gone, XDG_DATA_HOME is the base; each variable is unset afterwards so the
    // environment does not leak into other tests.
    EXPECT_EQ(GetDataFolder("Talvomon"), "/tmp/xdg-data/Talvomon/");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(StartupUtils, TheExeFolderHoldsThisProgram) {
    std::string folder = GetExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/common_tests"));
    EXPECT_EQ(GetVersionText(), "1.0.0.0");
}

TEST(StartupUtils, RunProgramPassesShellMetacharactersAsPlainText) {
    TempFolder dir;
    // Through a shell this would create "a" and then "b" in the working folder; started
    // directly, touch gets one argument and creates one file with exactly that name.
    std::string literal = dir.file("a;touch b $(touch c) `touch d` | touch e");
    ASSERT_EQ(RunProgram("touch", {literal}), 1);
    ASSERT_TRUE(WaitForFile(literal));
    // Had the name been split at ';', a file "a" would exist in the temporary folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    // The relative names are checked in the current working folder, where a shell would have
    // created them.
    for (const char* name : {"b", "c", "d", "e"}) EXPECT_FALSE(std::filesystem::exists(name)) << name;
    // A missing program and an empty name both return 0.
    EXPECT_EQ(RunProgram("/no/such/program", {}), 0);
    EXPECT_EQ(RunProgram("", {}), 0);
}

TEST(StartupUtils, ExtractResourceFileWritesTheEmbeddedBytes) {
    TempFolder dir;
    const BinResource* res = FindBinResource(kTestResourceId);
    ASSERT_NE(res, nullptr);
    std::string expected(reinterpret_cast<const char*>(res->data), res->size);
    // The length 25 is passed explicitly because the bytes contain a NUL, where a C-string
    // constructor would stop.
    EXPECT_EQ(expected, std::string("RT_BIN test resource\0\x01\x02\xff\n", 25));
    // The existing content is longer than the resource, so the comparison below also shows the
    // file is truncated, not overwritten in place.
    dir.write("Talvomon.ini", "old and longer content than the resource");
    EXPECT_EQ(ExtractResourceFile(kTestResourceId, dir.file("Talvomon.ini")), 1);
    EXPECT_EQ(TempFolder::read(dir.file("Talvomon.ini")), expected);
    EXPECT_EQ(ExtractResourceFile(kTestResourceId + 1, dir.file("other.bin")), 0) << "no such resource";
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.bin")));
    // A missing parent folder is not created; extraction returns 0.
    EXPECT_EQ(ExtractResourceFile(kTestResourceId, dir.file("missing/x.bin")), 0);
}
