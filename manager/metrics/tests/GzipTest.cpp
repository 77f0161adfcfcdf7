// The endpoint's gzip: which scrapers get it, and what gzip(1) makes of it.
#include <gtest/gtest.h>

#include "MetricsTestSupport.h"
#include "manager/metrics/Gzip.h"

using namespace talvo::metrics;

// Matching ignores case and spaces around tokens, takes x-gzip and * as gzip, treats q=0 as a
// refusal, and does not match gzipped. A wildcard with q=0 refuses as well.
TEST(Gzip, OnlyAScraperThatAcceptsGzipGetsIt) {
    struct Row {
        const char* header;
        bool accepted;
    } rows[] = {
        {"gzip", true},          {"identity, gzip", true}, {"GZip;q=0.5", true},      {"x-gzip", true},
        {"*", true},             {"gzip;q=0", false},      {"deflate, br", false},    {"", false},
        {"gzipped", false},      {" gzip ; q=1.0 ", true}, {"identity;q=1, *;q=0", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AcceptsGzip(row.header), row.accepted) << row.header;
    // A missing Accept-Encoding header means no gzip.
    EXPECT_FALSE(AcceptsGzip(nullptr));
}

// Twenty thousand near-identical lines must pack below an eighth of their size, and the system's
// gzip must restore them byte for byte.
TEST(Gzip, Gzip1ReadsBackExactlyWhatWasPacked) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "talvo_site_up{tab=\"한빛관\",group=\"3F\",site=\"Room " + std::to_string(i) + "\"} 1\n";
    const std::string packed = GzipCompress(text);
    ASSERT_FALSE(packed.empty());
    EXPECT_LT(packed.size(), text.size() / 8) << "repetitive metrics pack well";
    std::optional<std::string> unpacked = metricstest::GunzipWithTool(packed);
    ASSERT_TRUE(unpacked.has_value()) << "gzip(1) refused the data";
    EXPECT_EQ(*unpacked, text);
    // Even empty input must give a stream gzip accepts and restores as nothing.
    std::optional<std::string> empty = metricstest::GunzipWithTool(GzipCompress(""));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, "");
}
