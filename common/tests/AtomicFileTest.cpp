/*
 * Checks that WriteFileAtomically leaves either the whole new content or the untouched old target,
 * with nothing else left in the folder. It refuses paths and buffers it cannot write, and it
 * applies a requested permission mode. Each test works in its own TempFolder, and FilesIn counts
 * the folder's entries to show that no temporary file stayed behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/AtomicFile.h"
#include "common/tests/TempFolder.h"

using talvo::WriteFileAtomically;

namespace {
// Counts every entry directly in the folder, files and folders alike, without going into
// subfolders.
int FilesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}
}  // namespace

TEST(AtomicFile, WritesANewFileAndReplacesAnExistingOneWithoutLeftovers) {
    TempFolder dir;
    std::string path = dir.file("settings.ini");
    ASSERT_TRUE(WriteFileAtomically(path, std::string("first\n")));
    EXPECT_EQ(TempFolder::read(path), "first\n");
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second, longer content\n")));
    EXPECT_EQ(TempFolder::read(path), "second, longer content\n");
    // An empty string is valid content: the file must be truncated to zero bytes, not left as it
    // was.
    ASSERT_TRUE(WriteFileAtomically(path, std::string()));
    EXPECT_EQ(TempFolder::read(path), "");
    EXPECT_EQ(FilesIn(dir.path()), 1) << "no temporary file may stay behind";
}

TEST(AtomicFile, AFailedReplacementLeavesTheOldContentAndNoTemporaryFile) {
    TempFolder dir;
    // A folder in the target's place cannot be replaced by a file: the rename fails.
    std::string target = dir.file("busy");
    std::filesystem::create_directories(target + "/inside");
    EXPECT_FALSE(WriteFileAtomically(target, std::string("new")));
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(AtomicFile, RefusesPathsItCannotWrite) {
    TempFolder dir;
    EXPECT_FALSE(WriteFileAtomically(dir.file("missing-folder/file.ini"), std::string("x")));
    EXPECT_FALSE(WriteFileAtomically("", std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(dir.path() + "/", std::string("x")));
    // A null buffer with a non-zero length is refused rather than read.
    EXPECT_FALSE(WriteFileAtomically(dir.file("null.bin"), nullptr, 3));
}

TEST(AtomicFile, OwnerOnlyPermissionsAreKeptForSecrets) {
    TempFolder dir;
    std::string path = dir.file("machine.key");
    ASSERT_TRUE(WriteFileAtomically(path, std::string("secret"), 0600));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits so only the permission bits are compared. A umask
    // only clears bits, so a requested 0600 must come back exactly.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
