// What the grid shows of a link's health: the column's picture and round trip, the tooltip, the
// log pane's header line and the weak-link mark of the connection picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "manager/grid/GridCells.h"
#include "manager/grid/LinkHealthCells.h"

using namespace talvo::grid;
using talvo::keldra::LinkHealthFigures;

namespace {

// at() throws on a key not in the map, so the test fails if the loader asks for any text not
// listed here.
LinkHealthTexts Texts() {
    static const std::map<std::string, std::string> texts = {
        {"IDS_VIEWLIST_KELDRA_LINKHEALTH", "Link Health"}, {"IDM_VIEWLIST_KELDRA_LINKHEALTH", "Show Link Health"},
        {"IDS_LINKHEALTH_ROUNDTRIP", "Round trip %s (mean %s)"},
        {"IDS_LINKHEALTH_LOSS", "No reply: %s of the last %s requests"},
        {"IDS_LINKHEALTH_LASTREPLY", "Last reply %s ago"}, {"IDS_LINKHEALTH_RECONNECTS", "Reconnects today: %d"},
        {"IDS_LINKHEALTH_NOREPLY", "No reply yet"}, {"IDS_LINKHEALTH_NOTCONNECTED", "Not connected"},
        {"IDS_LINKHEALTH_WEAK", "Weak link"}, {"IDS_LINKHEALTH_SECONDS", "%d s"},
        {"IDS_LINKHEALTH_MINUTES", "%d min"}, {"IDS_LINKHEALTH_HOURS", "%d h"}};
    return LoadLinkHealthTexts([](const std::string& key) { return texts.at(key); });
}

// The last round trip is 1.5 times the mean, so 12 ms gives "18 ms (mean 12 ms)". A negative rttMs
// means nothing measured. secondsSinceReply of 2.4 shows as "2 s".
LinkHealthFigures Figures(double rttMs, int requests, int unanswered, int inARow = 0) {
    LinkHealthFigures f;
    f.hasRoundTrip = rttMs >= 0;
    f.lastRoundTripSeconds = rttMs / 1000 * 1.5;
    f.smoothedRoundTripSeconds = rttMs / 1000;
    f.requests = requests;
    f.unanswered = unanswered;
    f.unansweredInARow = inARow;
    f.hasReply = true;
    f.secondsSinceReply = 2.4;
    f.reconnectsToday = 1;
    return f;
}

} // namespace

// The cell text is the mean round trip, with one decimal below 10 ms (0.23 gives "0.2 ms") and
// whole numbers above. Loss 2 of 40 (5 %) is good, 4 of 40 (10 %) fair and 10 of 40 (25 %) weak.
// Two unanswered in a row is weak whatever the share.
TEST(LinkHealthCells, TheQualityPictureRatesLossAndRoundTrip) {
    struct Row {
        const char* what;
        bool connected;
        LinkHealthFigures figures;
        int quality;
        const char* text;
    } rows[] = {
        {"quick and nothing lost", true, Figures(0.23, 40, 0), kQualityGood, "0.2 ms"},
        {"five percent lost is still good", true, Figures(12, 40, 2), kQualityGood, "12 ms"},
        {"a slow reply is fair", true, Figures(250, 40, 0), kQualityFair, "250 ms"},
        {"a tenth lost is fair", true, Figures(3, 40, 4), kQualityFair, "3.0 ms"},
        {"a quarter lost is weak", true, Figures(3, 40, 10), kQualityWeak, "3.0 ms"},
        {"two in a row lost is weak", true, Figures(3, 40, 2, 2), kQualityWeak, "3.0 ms"},
        {"a very slow link is weak", true, Figures(900, 40, 0), kQualityWeak, "900 ms"},
        {"not connected shows nothing", false, Figures(3, 40, 0), kQualityNone, ""},
        {"nothing measured yet shows nothing", true, Figures(-1, 1, 0), kQualityNone, ""},
    };
    for (const Row& row : rows) {
        HealthCell cell = ComputeHealthCell(row.connected, row.figures);
        EXPECT_EQ(cell.quality, row.quality) << row.what;
        EXPECT_EQ(cell.text, row.text) << row.what;
    }
}

TEST(LinkHealthCells, AWeakLinkMarksTheConnectionPicture) {
    // Not connected wins over the weak mark.
    EXPECT_EQ(ConnectionImage(true, false), kImageConnected);
    EXPECT_EQ(ConnectionImage(true, true), kImageWeakLink);
    EXPECT_EQ(ConnectionImage(false, true), kImageNotConnected);
    GridTexts texts;
    // The sixth argument of ComputeStatusCells is the weak flag; without it the connected image is
    // plain.
    EXPECT_EQ(ComputeStatusCells(true, {}, {}, 0x17, texts, true).connectionImage, kImageWeakLink);
    EXPECT_EQ(ComputeStatusCells(true, {}, {}, 0x17, texts).connectionImage, kImageConnected);
}

TEST(LinkHealthCells, TheTooltipSaysEveryFactOnItsOwnLine) {
    const LinkHealthTexts t = Texts();
    // Loss shows as a percent of the requests, 3 of 100 giving "3 %". The weak case from 10 of 40
    // adds "Weak link" as the first line.
    EXPECT_EQ(LinkHealthTooltip(true, Figures(12, 100, 3), t),
              "Round trip 18 ms (mean 12 ms)\nNo reply: 3 % of the last 100 requests\nLast reply 2 s ago\n"
              "Reconnects today: 1");
    EXPECT_EQ(LinkHealthTooltip(true, Figures(12, 40, 10), t),
              "Weak link\nRound trip 18 ms (mean 12 ms)\nNo reply: 25 % of the last 40 requests\nLast reply 2 s ago\n"
              "Reconnects today: 1");
    LinkHealthFigures never = Figures(-1, 3, 3, 3);
    never.hasReply = false;
    never.reconnectsToday = 0;
    // Not connected comes first. No round trip was measured, so that line is left out, and "No
    // reply yet" replaces the last-reply line.
    EXPECT_EQ(LinkHealthTooltip(false, never, t),
              "Not connected\nNo reply: 100 % of the last 3 requests\nNo reply yet\nReconnects today: 0");
    // The header carries the same facts as the tooltip on one line, joined with " · ".
    EXPECT_EQ(LinkHealthHeader(true, Figures(12, 100, 3), t),
              "Round trip 18 ms (mean 12 ms)  ·  No reply: 3 % of the last 100 requests  ·  Last reply 2 s ago  ·  "
              "Reconnects today: 1");
}

// Durations are cut down, never rounded: under 120 s they stay seconds, under 7200 s whole
// minutes, and from there whole hours. A negative value counts as 0.
TEST(LinkHealthCells, DurationsGrowFromSecondsToMinutesToHours) {
    const LinkHealthTexts t = Texts();
    struct Row {
        double seconds;
        const char* text;
    } rows[] = {{0, "0 s"}, {59.9, "59 s"}, {119, "119 s"}, {120, "2 min"}, {7199, "119 min"}, {7200, "2 h"},
                {90000, "25 h"}, {-3, "0 s"}};
    for (const Row& row : rows)
        EXPECT_EQ(DurationText(row.seconds, t), row.text) << row.seconds;
}

TEST(LinkHealthCells, TheColumnIsHiddenUntilTheOperatorChoosesItAndTheChoiceIsKept) {
    // A folder per process id, named by TALVO_USER_CONFIG_DIR, keeps the stored choice away from
    // the user's own configuration and from parallel runs.
    const std::string home = (std::filesystem::temp_directory_path() / ("talvo-grid-choice-" + std::to_string(getpid())))
                                 .string();
    std::filesystem::create_directories(home);
    setenv("TALVO_USER_CONFIG_DIR", home.c_str(), 1);
    talvo::ManagerSettings settings;
    // Hidden by default, yet the width stays 90 for when the operator turns the column on.
    EXPECT_FALSE(ColumnShown(kColHealth, settings));
    EXPECT_EQ(ColumnWidth(kColHealth), 90);
    EXPECT_FALSE(LinkHealthColumnChosen());
    EXPECT_TRUE(StoreLinkHealthColumnChosen(true));
    EXPECT_TRUE(LinkHealthColumnChosen());
    EXPECT_TRUE(StoreLinkHealthColumnChosen(false));
    EXPECT_FALSE(LinkHealthColumnChosen());
    unsetenv("TALVO_USER_CONFIG_DIR");
    std::filesystem::remove_all(home);
}
