/*
 * Checks ReadRegularFile. A regular file no larger than the limit is read whole, NUL bytes
 * included, and error is set to 0. Anything else returns false, leaves the output empty and sets
 * error either to the file's errno or to EIO.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/FileRead.h"
#include "common/tests/TempFolder.h"

using talvo::ReadRegularFile;

TEST(FileRead, ARegularFileWithinTheLimitIsReadWhole) {
    TempFolder dir;
    std::string bytes;
    int error = -1;
    // The limit equals the size (3 bytes), which shows that the limit is inclusive.
    ASSERT_TRUE(ReadRegularFile(dir.write("a.bin", std::string("x\0y", 3)), bytes, 3, &error));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    EXPECT_EQ(error, 0);
}

TEST(FileRead, WhatIsNotAReadableRegularFileWithinTheLimitGivesNothing) {
    TempFolder dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* what;
        std::string path;
        std::size_t limit;
        int error;
    } rows[] = {
        {"a missing file reports its errno", dir.file("missing"), 100, ENOENT},
        {"a folder is refused", dir.path(), 100, EIO},
        {"a file over the limit is refused", dir.write("big", std::string(101, 'b')), 100, EIO},
        {"a pipe is refused without waiting for a writer", fifo, 100, EIO},
    };
    for (const Row& row : rows) {
        // The output starts non-empty to show that a failed read clears it.
        std::string bytes = "stale";
        int error = 0;
        EXPECT_FALSE(ReadRegularFile(row.path, bytes, row.limit, &error)) << row.what;
        EXPECT_TRUE(bytes.empty()) << row.what;
        EXPECT_EQ(error, row.error) << row.what;
    }
}
