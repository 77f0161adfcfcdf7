// The form's smaller rules: which serial devices a user may not open, where a moved window
// lands, and where the utility keeps its language.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "common/LanguageText.h"
#include "utility/form/SerialAccess.h"
#include "utility/form/UtilityLanguage.h"
#include "utility/form/WindowSnap.h"
#include "common/RegistryFunc.h"
#include "utility/link/tests/TempFolder.h"

using namespace talvo;
using namespace talvo::testkit;

namespace {

// Builds a stat that looks like a character device with the given owner, group and permission
// bits, so access rules can be checked without a real file.
struct stat Mode(uid_t owner, gid_t group, mode_t mode) {
    struct stat st {};
    st.st_uid = owner;
    st.st_gid = group;
    st.st_mode = S_IFCHR | mode;
    return st;
}

// Credentials with a primary uid and gid plus optional supplementary groups; the user name is the
// same for every caller.
SerialCredentials User(uid_t uid, gid_t gid, std::vector<gid_t> groups = {}) {
    SerialCredentials who;
    who.uid = uid;
    who.gid = gid;
    who.groups = std::move(groups);
    who.userName = "tech";
    return who;
}

} // namespace

TEST(SerialAccess, ModeBitsDecideForOwnerGroupAndOthers) {
    constexpr gid_t dialout = 20;
    struct Row {
        const char* name;
        struct stat st;
        SerialCredentials who;
        bool may;
    };
    // For example, Mode(1000, dialout, 0060) with the owner asking gives false because the owner's
    // bits, 0, apply instead of the group's 6, and 0466 gives the owner read only.
    const Row rows[] = {
        {"a user outside the device's group may not open it", Mode(0, dialout, 0660), User(1000, 1000), false},
        {"a supplementary group grants access", Mode(0, dialout, 0660), User(1000, 1000, {27, dialout}), true},
        {"the primary group grants access", Mode(0, dialout, 0660), User(1000, dialout), true},
        {"a read-only group is not enough", Mode(0, dialout, 0640), User(1000, 1000, {dialout}), false},
        {"the owner of a pseudo-terminal may open it", Mode(1000, 5, 0620), User(1000, 1000), true},
        {"an owner without write may not", Mode(1000, 5, 0466), User(1000, 1000), false},
        {"the owner's bits count even when the group's would allow", Mode(1000, dialout, 0060),
         User(1000, 1000, {dialout}), false},
        {"others' bits apply to strangers", Mode(0, dialout, 0666), User(1000, 1000), true},
        {"root opens every device", Mode(0, dialout, 0000), User(0, 0), true},
    };
    // The row name goes into the failure message, so a failing case can be told apart.
    for (const Row& row : rows)
        EXPECT_EQ(MayReadWrite(row.st, row.who), row.may) << row.name;
}

TEST(SerialAccess, DeniedDevicesAreNamedWithTheGroupThatWouldGrantAccess) {
    CTempFolder folder;
    // Both files are empty and are checked only by their mode, like device nodes.
    const std::string open = folder.Write("ttyOPEN", {});
    const std::string closed = folder.Write("ttyCLOSED", {});
    ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0660), 0);
    struct stat st {};
    ASSERT_EQ(::stat(closed.c_str(), &st), 0);
    // A stranger to the files' owner and group.
    SerialCredentials stranger = User(st.st_uid + 4242, st.st_gid + 4242);
    SerialAccessProblem problem =
        FindDeniedDevices({open, closed, folder.Path() + "/ttyGONE", std::string()}, stranger);
    ASSERT_EQ(problem.devices.size(), 1u) << "absent devices are not reported";
    EXPECT_EQ(problem.devices[0].path, closed);
    EXPECT_EQ(problem.devices[0].group, st.st_gid);
    SerialCredentials member = stranger;
    member.groups.push_back(st.st_gid);
    // Adding the file's own group to the supplementary list is enough to clear the closed file.
    EXPECT_TRUE(FindDeniedDevices({open, closed}, member).Empty());
}

TEST(SerialAccess, EachDeviceKeepsItsOwnGroupAndRootIsNeverTheAdvice) {
    const gid_t dialout = 20, uucp = 10;
    // These devices are never touched on disk; DeniedDevices takes the stat values as given.
    const std::vector<std::pair<std::string, struct stat>> devices = {
        {"/dev/ttyS0", Mode(0, dialout, 0660)},
        {"/dev/ttyUSB0", Mode(0, uucp, 0660)},
        {"/dev/ttyACM0", Mode(0, 0, 0660)},       // only root's group may open it
        {"/dev/ttyS1", Mode(0, dialout, 0600)},   // its group may not open it either
        {"/dev/ttyS2", Mode(0, dialout, 0660)},
    };
    SerialAccessProblem problem = DeniedDevices(devices, User(1000, 1000));
    // User 1000 with group 1000 matches no owner or group, and every others' field is 0, so all
    // five devices are denied.
    ASSERT_EQ(problem.devices.size(), 5u);
    EXPECT_EQ(problem.devices[1].group, uucp) << "the device's real group, not the first device's";
    EXPECT_TRUE(problem.devices[0].groupMayOpen);
    EXPECT_FALSE(problem.devices[2].groupMayOpen) << "root's group";
    EXPECT_FALSE(problem.devices[3].groupMayOpen) << "a group without read and write";
    // dialout is named once though three devices carry it, and the gid 0 of ttyACM0 is left out.
    EXPECT_EQ(problem.groups, (std::vector<gid_t>{dialout, uucp})) << "each group once, root never";

    // Only devices of root: no group to join at all.
    SerialAccessProblem rootOnly = DeniedDevices({{"/dev/ttyACM0", Mode(0, 0, 0660)}}, User(1000, 1000));
    EXPECT_FALSE(rootOnly.Empty());
    EXPECT_TRUE(rootOnly.groups.empty());
    // With no group to advise, the joined list is the empty string.
    EXPECT_EQ(GroupList(rootOnly, ","), "");
    // The device list still shows root's group name beside the device, through GroupName(0).
    EXPECT_EQ(DeniedDeviceList(rootOnly), "/dev/ttyACM0 (" + GroupName(0) + ")");
}

TEST(WindowSnap, EdgesCloseInsideTheWorkAreaSnapEachOnItsOwn) {
    // A 1920 by 1040 work area, used with the default snap distance of 15.
    const SnapRect work{0, 0, 1920, 1040};
    struct Row {
        const char* name;
        SnapRect window;
        SnapRect expected;
    };
    // For example, a left edge at 14 gives a gap of 14 < 15, so dx = -14 and the window moves to
    // 0..800. At 15 the gap is not below the distance, so nothing moves. At -30 the gap is
    // negative, so the edge is outside and stays.
    const Row rows[] = {
        {"left edge 14 px inside snaps", {14, 300, 814, 900}, {0, 300, 800, 900}},
        {"left edge 15 px inside stays", {15, 300, 815, 900}, {15, 300, 815, 900}},
        {"top edge 3 px inside snaps", {500, 3, 1300, 603}, {500, 0, 1300, 600}},
        {"right edge 10 px inside snaps", {1110, 300, 1910, 900}, {1120, 300, 1920, 900}},
        {"bottom edge 1 px inside snaps", {500, 439, 1300, 1039}, {500, 440, 1300, 1040}},
        {"an edge outside the work area is left alone", {-30, 300, 770, 900}, {-30, 300, 770, 900}},
        {"a corner snaps both edges", {1115, 1, 1915, 601}, {1120, 0, 1920, 600}},
        {"the middle of the screen stays", {500, 300, 1300, 900}, {500, 300, 1300, 900}},
    };
    for (const Row& row : rows) {
        SnapRect r = SnapToWorkArea(row.window, work);
        EXPECT_EQ(r.left, row.expected.left) << row.name;
        EXPECT_EQ(r.top, row.expected.top) << row.name;
        EXPECT_EQ(r.right, row.expected.right) << row.name;
        EXPECT_EQ(r.bottom, row.expected.bottom) << row.name;
    }
}

// Through two environment variables, the machine and user stores are pointed at folders under the
// fixture's temporary folder.
class UtilityLanguageStore : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TALVO_MACHINE_DIR", (m_folder.Path() + "/machine").c_str(), 1);
        ::setenv("TALVO_USER_CONFIG_DIR", (m_folder.Path() + "/user").c_str(), 1);
    }
    // Unsetting the variables keeps the redirection from reaching tests outside this fixture.
    void TearDown() override {
        ::unsetenv("TALVO_MACHINE_DIR");
        ::unsetenv("TALVO_USER_CONFIG_DIR");
    }
    CTempFolder m_folder;
};

TEST_F(UtilityLanguageStore, AMissingValueMeansKoreanAndAStoredNameComesBack) {
    CUtilityLanguageStore store;
    // Nothing has been stored yet, so both reads are empty and the default comes back.
    EXPECT_EQ(store.GetLanguageName(), "Korean");
    ASSERT_TRUE(store.StoreLanguageName("English"));
    EXPECT_EQ(store.GetLanguageName(), "English");
    // Reads the machine store directly to show that the value landed there and not only in the
    // user's store.
    CRegistryFunc machine(RegistryRoot::LocalMachine, true);
    ASSERT_TRUE(machine.OpenKey("SOFTWARE\\Velkoran Electronics\\DunvelUtility"));
    std::string value;
    ASSERT_TRUE(machine.ReadString("Language", value));
    EXPECT_EQ(value, "English") << "the machine's value is the one written";
}

TEST_F(UtilityLanguageStore, WithoutWriteAccessToTheMachineStoreTheUsersChoiceIsKept) {
    // Root passes permission checks, so a read-only folder would not stop it; a plain file where
    // the machine folder should be makes the key impossible to create instead.
    if (::geteuid() == 0) {
        // Root writes anywhere; make the machine folder a file so that it cannot be created.
        std::ofstream(m_folder.Path() + "/machine") << "not a folder";
    } else {
        ::mkdir((m_folder.Path() + "/machine").c_str(), 0500);
    }
    CUtilityLanguageStore store;
    // Succeeds through the user store once the machine write has failed.
    ASSERT_TRUE(store.StoreLanguageName("English"));
    EXPECT_EQ(store.GetLanguageName(), "English");
}

TEST(UtilityLanguage, TheStoredNameMatchesAFileIgnoringCase) {
    const std::vector<std::string> names = {"English", "Korean"};
    EXPECT_EQ(MatchLanguageName(names, "english"), std::optional<std::string>("English"));
    EXPECT_EQ(MatchLanguageName(names, "KOREAN"), std::optional<std::string>("Korean"));
    EXPECT_EQ(MatchLanguageName(names, "French"), std::nullopt);
    // An empty list has nothing to match.
    EXPECT_EQ(MatchLanguageName({}, "Korean"), std::nullopt);
}
