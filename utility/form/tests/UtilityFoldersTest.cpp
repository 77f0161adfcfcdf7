// Where Talvoset finds its language files, in a build tree and installed, and where its
// firmware chooser opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/LanguageText.h"
#include "utility/form/UtilityFolders.h"
#include "utility/link/tests/SimFixture.h"
#include "utility/link/tests/TempFolder.h"

using namespace talvo;
using testkit::CPrivateStores;
using testkit::CTempFolder;

namespace {

// Creates the language folder that UtilityLanguageFolder derives from the given resources folder,
// then writes a Korean and an English file there. Each file holds one STRING key, which is enough
// for ListLanguageNames to find both languages.
void WriteLanguageFile(const std::string& resources) {
    const std::string folder = UtilityLanguageFolder(resources);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Korean.ini") << "[STRING]\nIDS_MSG_SEARCH=찾는 중\n";
    std::ofstream(folder + "/English.ini") << "[STRING]\nIDS_MSG_SEARCH=Searching\n";
}

// One arrangement of a program folder and its language files, each given as a path below a
// temporary tree; name labels the case in failure messages.
struct Layout {
    const char* name;
    const char* exe;       // the program's folder below the tree
    const char* resources; // where the language files lie below the tree
};

} // namespace

TEST(UtilityFolders, TheLanguageFilesAreFoundInTheBuildTreeAndWhenInstalled) {
    const Layout layouts[] = {
        {"build tree: beside the program", "/build/bin", "/build/bin"},
        {"installed: <prefix>/share/talvo for <prefix>/bin", "/usr/bin", "/usr/share/talvo"},
        {"installed under /usr/local", "/usr/local/bin", "/usr/local/share/talvo"},
    };
    // Each layout gets its own temporary tree, so files written for one case cannot be found by
    // the search in the next.
    for (const Layout& layout : layouts) {
        CTempFolder tree;
        const std::string exe = tree.Path() + layout.exe;
        std::filesystem::create_directories(exe);
        WriteLanguageFile(tree.Path() + layout.resources);
        // The second argument comes back unchanged as the data folder, as the next expectation
        // checks.
        const UtilityFolders folders = FindUtilityFolders(exe, tree.Path() + "/data/talvoset/");
        EXPECT_EQ(folders.resources, tree.Path() + layout.resources) << layout.name;
        EXPECT_EQ(folders.data, tree.Path() + "/data/talvoset/") << layout.name;
        // Korean is written first, but the expected list is English then Korean.
        EXPECT_EQ(ListLanguageNames(UtilityLanguageFolder(folders.resources)),
                  (std::vector<std::string>{"English", "Korean"}))
            << layout.name;
    }
}

// There are no language files anywhere below the tree, so the resources folder must fall back to
// the program folder itself; the empty data folder has no bearing on that.
TEST(UtilityFolders, WithoutLanguageFilesAnywhereTheProgramFolderStands) {
    CTempFolder tree;
    std::filesystem::create_directories(tree.Path() + "/usr/bin");
    EXPECT_EQ(FindUtilityFolders(tree.Path() + "/usr/bin", "").resources, tree.Path() + "/usr/bin");
}

TEST(UtilityFolders, TheFirmwareChooserOpensTheDataFoldersFirmwareThenTheLastFolderUsed) {
    CPrivateStores stores;
    const std::string data = stores.Path() + "/data/talvoset/";
    const std::string firmware = stores.Path() + "/data/talvoset/firmware";
    // The firmware folder must be absent beforehand, so the check after the first call shows that
    // FirmwareBrowseFolder created it.
    EXPECT_FALSE(std::filesystem::exists(firmware));
    EXPECT_EQ(FirmwareBrowseFolder(data), firmware);
    EXPECT_TRUE(std::filesystem::is_directory(firmware)) << "made on first use";

    CTempFolder elsewhere;
    // A file path is remembered, but the chooser then offers the folder that held the file, not
    // the file itself.
    ASSERT_TRUE(RememberFirmwareFolder(elsewhere.Path() + "/dunvel-v2.5.bin"));
    EXPECT_EQ(FirmwareBrowseFolder(data), elsewhere.Path()) << "the last folder used";

    // Once the remembered folder is removed, the chooser falls back to the firmware subfolder of
    // the data folder.
    std::filesystem::remove_all(elsewhere.Path());
    EXPECT_EQ(FirmwareBrowseFolder(data), firmware) << "a folder that is gone is not offered";
}
