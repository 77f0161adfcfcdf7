/*
 * Tests CSafeBuffer's growth and shrinking: capacity starts at 1024 bytes and grows in 1024-byte
 * steps when Append needs room. Consume removes at most what is stored, and the capacity goes back
 * to 1024 once the buffer is emptied.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/SafeBuffer.h"

TEST(SafeBuffer, FreshBufferHasOneKilobyteAndNothingStored) {
    CSafeBuffer b;
    EXPECT_EQ(b.GetCapacity(), 1024u);
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST(SafeBuffer, GrowsInWholeKilobytesAndShrinksBackAfterConsume) {
    CSafeBuffer b;
    std::vector<uint8_t> bytes(1025, 7);
    EXPECT_EQ(b.Append(1024, bytes.data()), 1024u);
    EXPECT_EQ(b.GetCapacity(), 1024u);
    // 1024 bytes fill the first kilobyte exactly, so one more byte grows the capacity to 2048.
    EXPECT_EQ(b.Append(1, bytes.data()), 1u);
    EXPECT_EQ(b.GetCapacity(), 2048u);
    std::vector<uint8_t> big(10 * 1024, 1);
    b.Append(static_cast<uint32_t>(big.size()), big.data());
    EXPECT_EQ(b.Consume(b.GetSize()), 10u * 1024 + 1025);
    EXPECT_EQ(b.GetCapacity(), 1024u);
}

TEST(SafeBuffer, ConsumeRemovesAtMostWhatIsStored) {
    CSafeBuffer b;
    EXPECT_EQ(b.Consume(5), 0u);
    const uint8_t three[] = {1, 2, 3};
    b.Append(3, three);
    // A count above the capacity is refused outright, while a count within the capacity but above
    // the size removes only the 3 stored bytes.
    EXPECT_EQ(b.Consume(5000), 0u) << "a count above the capacity removes nothing";
    EXPECT_EQ(b.GetSize(), 3u);
    EXPECT_EQ(b.Consume(5), 3u);
    EXPECT_EQ(b.GetSize(), 0u);
}
