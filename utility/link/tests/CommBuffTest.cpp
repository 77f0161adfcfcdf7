/*
 * Checks how the buffer grows, how consume treats its count, and that consume keeps the rest at
 * the front.
 */
#include <gtest/gtest.h>

#include <vector>

#include "utility/link/CommBuff.h"

using talvo::COMMBUFF;

TEST(CommBuff, CapacityGrowsInKilobytesAndConsumeFollowsItsLimits) {
    COMMBUFF buffer;
    buffer.reset(8192);
    EXPECT_EQ(buffer.capacity(), 8192u);
    std::vector<uint8_t> bytes(9000, 0x42);
    ASSERT_TRUE(buffer.append(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(buffer.capacity() % 1024, 0u);
    EXPECT_GT(buffer.capacity(), 9000u);
    EXPECT_EQ(buffer.consume(buffer.capacity() + 1), 0u) << "a count above the capacity removes nothing";
    EXPECT_EQ(buffer.consume(10), 10u);
    EXPECT_EQ(buffer.size(), 8990u);
    // 9100 is above the 8990 held but within the capacity, so everything goes.
    EXPECT_EQ(buffer.consume(9100), 8990u) << "a count above the size removes everything";
    EXPECT_EQ(buffer.size(), 0u);
    buffer.reset(8192);
    // Reset need not shrink a grown buffer, hence at least 8192.
    EXPECT_GE(buffer.capacity(), 8192u);
}

TEST(CommBuff, ConsumeMovesTheRestToTheFront) {
    COMMBUFF buffer;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    buffer.append(bytes, 5);
    buffer.consume(2);
    auto lock = buffer.lock();
    ASSERT_EQ(buffer.size(), 3u);
    // The three bytes left now start at index 0.
    EXPECT_EQ(buffer.data()[0], 3);
    EXPECT_EQ(buffer.data()[2], 5);
}
