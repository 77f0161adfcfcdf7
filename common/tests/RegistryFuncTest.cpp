/*
 * Tests CRegistryFunc, a registry-style store of keys and named string values kept as one
 * registry.ini file per root. The fixture points both roots at folders of a fresh TempFolder
 * through environment variables, so each test starts with no store at all. Methods return 1 on
 * success and 0 on failure, leaving the reason in GetLastResult. Objects built with true as the
 * second argument are read-only. The helper writes a value with CreateKey, WriteString, FlushKey
 * and CloseKey in that order, and other objects then read it from the file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/RegistryFunc.h"
#include "common/tests/TempFolder.h"

using talvo::RegistryRoot;

namespace {

const char* const kUtilityKey = "SOFTWARE\\Velkoran Electronics\\DunvelUtility";

// Points both registry roots at folders of a private temporary folder.
class RegistryFuncTest : public ::testing::Test {
protected:
    // The overwrite flag 1 replaces any value the environment already holds, so the stores never
    // land in real user or machine folders.
    void SetUp() override {
        ::setenv("TALVO_USER_CONFIG_DIR", dir.file("user").c_str(), 1);
        ::setenv("TALVO_MACHINE_DIR", dir.file("machine").c_str(), 1);
    }
    // Unset so that a variable does not leak into tests that read the default locations.
    void TearDown() override {
        ::unsetenv("TALVO_USER_CONFIG_DIR");
        ::unsetenv("TALVO_MACHINE_DIR");
    }
    std::string machineFile() const { return dir.file("machine/registry.ini"); }
    // ASSERT_EQ in a void helper only returns from the helper, so a failed write still lets the
    // calling test go on and fail its own checks.
    void writeMachineValue(const std::string& key, const std::string& name, const std::string& text) {
        CRegistryFunc reg(RegistryRoot::LocalMachine, false);
        ASSERT_EQ(reg.CreateKey(key), 1);
        ASSERT_EQ(reg.WriteString(name, text), 1);
        ASSERT_EQ(reg.FlushKey(), 1);
        ASSERT_EQ(reg.CloseKey(), 1);
    }
    TempFolder dir;
};

}  // namespace

TEST_F(RegistryFuncTest, AValueWrittenIsReadBackByAReadOnlyObject) {
    writeMachineValue(kUtilityKey, "Language", "English");
    CRegistryFunc reg(RegistryRoot::LocalMachine, true);
    ASSERT_EQ(reg.OpenKey(kUtilityKey), 1);
    std::string text;
    EXPECT_EQ(reg.ReadString("Language", text), 1);
    EXPECT_EQ(text, "English");
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultSuccess);
    EXPECT_EQ(reg.GetLastValueType(), CRegistryFunc::kTypeString);
    // "English" is 7 characters, so the expected size is 7 + 1 = 8, counting the terminating zero.
    EXPECT_EQ(reg.GetLastValueSize(), 8u) << "characters with the terminating zero";
    EXPECT_EQ(reg.GetKeyPath(), kUtilityKey);
}

TEST_F(RegistryFuncTest, KeyPathsOpenWithATrailingBackslashInAnyCaseAndStepByStep) {
    writeMachineValue(kUtilityKey, "Language", "Korean");
    const struct {
        const char* name;
        std::vector<std::string> opens;
    } rows[] = {
        {"the path as written", {kUtilityKey}},
        {"a trailing backslash opens the same key", {std::string(kUtilityKey) + "\\"}},
        {"names match ignoring case", {"software\\VELKORAN ELECTRONICS\\dunvelutility"}},
        {"each step opens below the current key", {"SOFTWARE", "Velkoran Electronics\\", "DunvelUtility"}},
    };
    // Each row uses a fresh object, and its opens run in order, each relative to the key opened
    // before it.
    for (const auto& row : rows) {
        CRegistryFunc reg(RegistryRoot::LocalMachine, true);
        for (const auto& sub : row.opens) ASSERT_EQ(reg.OpenKey(sub), 1) << row.name << ": " << sub;
        std::string text;
        EXPECT_EQ(reg.ReadString("language", text), 1) << row.name;
        EXPECT_EQ(text, "Korean") << row.name;
    }
}

TEST_F(RegistryFuncTest, AMissingKeyFailsAndKeepsTheCurrentKey) {
    writeMachineValue(kUtilityKey, "Language", "Korean");
    CRegistryFunc reg(RegistryRoot::LocalMachine, true);
    ASSERT_EQ(reg.OpenKey("SOFTWARE\\Velkoran Electronics"), 1);
    // A failed open leaves the object at the key it held before. "SOFTWARE\\Velkoran" is only a
    // prefix of an existing key name, so it must not match.
    EXPECT_EQ(reg.OpenKey("NoSuchProgram"), 0);
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultNotFound);
    EXPECT_EQ(reg.GetCurrentKey(), "SOFTWARE\\Velkoran Electronics");
    EXPECT_EQ(reg.OpenKey("SOFTWARE\\Velkoran"), 0) << "a key name is matched whole, not as a prefix";
}

TEST_F(RegistryFuncTest, ReadOnlyObjectsRefuseEveryChangeWithoutTouchingTheStore) {
    writeMachineValue(kUtilityKey, "Language", "Korean");
    // This snapshot of the machine file is compared at the end to show that none of the refused
    // calls changed the store.
    std::string before = TempFolder::read(machineFile());
    CRegistryFunc reg(RegistryRoot::LocalMachine, true);
    ASSERT_EQ(reg.OpenKey(kUtilityKey), 1);
    EXPECT_EQ(reg.WriteString("Language", "English"), 0);
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultAccessDenied);
    EXPECT_EQ(reg.DeleteValue("Language"), 0);
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultAccessDenied);
    EXPECT_EQ(reg.CreateKey("Sub"), 0);
    EXPECT_EQ(TempFolder::read(machineFile()), before);

    // Nothing was ever written under the user root, so the missing folder shows that a refused
    // write does not even create an empty store.
    CRegistryFunc user(RegistryRoot::CurrentUser, true);
    EXPECT_EQ(user.WriteString("Anything", "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("user"))) << "a refused write creates no store";
}

TEST_F(RegistryFuncTest, ReadingAMissingValueGivesTheEmptyTextAndZero) {
    writeMachineValue(kUtilityKey, "Language", "Korean");
    CRegistryFunc reg(RegistryRoot::LocalMachine, true);
    ASSERT_EQ(reg.OpenKey(kUtilityKey), 1);
    std::string text = "stale";
    EXPECT_EQ(reg.ReadString("Missing", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultNotFound);
    // A default-built object works on the current user's root, which nothing has created here.
    CRegistryFunc empty;  // current user's store does not even exist
    text = "stale";
    EXPECT_EQ(empty.ReadString("Language", text), 0);
    EXPECT_EQ(text, "");
}

TEST_F(RegistryFuncTest, AnyTextSurvivesAsAStringValue) {
    const struct {
        const char* name;
        std::string valueName, text, expected;
    } rows[] = {
        {"line breaks", "Multi", "one\r\ntwo\n", "one\r\ntwo\n"},
        {"equals signs and brackets", "A=B[x]", "k=v]", "k=v]"},
        {"blanks at both ends", " padded ", "  text  ", "  text  "},
        {"percent signs and comment marks", "%20;", ";50%", ";50%"},
        {"the default value has an empty name", "", "default", "default"},
        {"an empty text", "Empty", "", ""},
        {"Korean text", "\xEC\x96\xB8\xEC\x96\xB4", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"nothing after a NUL is stored", "Nul", std::string("ab\0cd", 5), "ab"},
    };
    // The default object is writable and uses the current user's root, so a separate read-only
    // CurrentUser object can read back what it wrote.
    CRegistryFunc writer;
    ASSERT_EQ(writer.CreateKey("Software\\Talvo\\Values"), 1);
    for (const auto& row : rows) ASSERT_EQ(writer.WriteString(row.valueName, row.text), 1) << row.name;
    CRegistryFunc reader(RegistryRoot::CurrentUser, true);
    ASSERT_EQ(reader.OpenKey("Software\\Talvo\\Values"), 1);
    for (const auto& row : rows) {
        std::string text;
        EXPECT_EQ(reader.ReadString(row.valueName, text), 1) << row.name;
        EXPECT_EQ(text, row.expected) << row.name;
    }
}

TEST_F(RegistryFuncTest, DeletingAValueRemovesOnlyThatValue) {
    CRegistryFunc reg;
    ASSERT_EQ(reg.CreateKey("Software\\Talvo"), 1);
    ASSERT_EQ(reg.WriteString("Keep", "1"), 1);
    ASSERT_EQ(reg.WriteString("Drop", "2"), 1);
    // "drop" deletes "Drop" because value names match ignoring case. The second call finds nothing
    // and reports kResultNotFound.
    EXPECT_EQ(reg.DeleteValue("drop"), 1);
    EXPECT_EQ(reg.DeleteValue("Drop"), 0);
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultNotFound);
    std::string text;
    EXPECT_EQ(reg.ReadString("Drop", text), 0);
    EXPECT_EQ(reg.ReadString("Keep", text), 1);
    EXPECT_EQ(text, "1");
}

TEST_F(RegistryFuncTest, AClosedObjectHasNoKey) {
    CRegistryFunc reg;
    // Closing a fresh object succeeds once. After that it has no key, so opens, reads, writes and
    // a second close all return 0.
    ASSERT_EQ(reg.CloseKey(), 1);
    std::string text;
    EXPECT_EQ(reg.OpenKey("Software"), 0);
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultInvalidHandle);
    EXPECT_EQ(reg.WriteString("x", "y"), 0);
    EXPECT_EQ(reg.ReadString("x", text), 0);
    EXPECT_EQ(reg.CloseKey(), 0);
}

TEST_F(RegistryFuncTest, TheRootsAreSeparateStores) {
    writeMachineValue(kUtilityKey, "Language", "Korean");
    CRegistryFunc user(RegistryRoot::CurrentUser, true);
    EXPECT_EQ(user.OpenKey(kUtilityKey), 0);
    // The store path is <root folder>/registry.ini. With TALVO_USER_CONFIG_DIR unset, the user
    // store is expected at XDG_CONFIG_HOME/talvo/registry.ini.
    EXPECT_EQ(talvo::GetRegistryStorePath(RegistryRoot::LocalMachine), machineFile());
    EXPECT_EQ(talvo::GetRegistryStorePath(RegistryRoot::CurrentUser), dir.file("user/registry.ini"));
    ::unsetenv("TALVO_USER_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
    EXPECT_EQ(talvo::GetRegistryStorePath(RegistryRoot::CurrentUser), dir.file("xdg/talvo/registry.ini"));
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryFuncTest, AStoreThatCannotBeReadIsNeverOverwritten) {
    // The store's first lines are ordinary, but 2 MiB of ';' is expected to make it unreadable.
    // Opening and writing must then fail with kResultIoFailed and leave the file as it was, rather
    // than replace it with a fresh store.
    std::string huge = "[Software]\nKeep=1\n" + std::string(2 * 1024 * 1024, ';');
    dir.write("machine/registry.ini", huge);
    CRegistryFunc reg(RegistryRoot::LocalMachine, false);
    EXPECT_EQ(reg.CreateKey("Software"), 0);
    EXPECT_EQ(reg.GetLastResult(), CRegistryFunc::kResultIoFailed);
    EXPECT_EQ(reg.WriteString("Other", "x"), 0);
    EXPECT_EQ(TempFolder::read(machineFile()), huge);
}
