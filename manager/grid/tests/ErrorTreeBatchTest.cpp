// The error pane's held-back changes: the view ends up as if it had seen each change at once.
#include <gtest/gtest.h>

#include <random>

#include "RecordingTreeView.h"
#include "manager/grid/ErrorTreeBatch.h"
#include "manager/model/SiteKey.h"

using namespace talvo::grid;
using talvo::grid::test::CRecordingView;
using talvo::CSiteModel;
using talvo::MakeSiteKey;

namespace {

// Compares the whole recorded view: the same keys with the same parent, text and image, and the
// items added in the same order, so a batch that reorders additions fails too.
void ExpectSameView(const CRecordingView& batched, const CRecordingView& direct, const std::string& when) {
    ASSERT_EQ(batched.items.size(), direct.items.size()) << when;
    for (const auto& [key, item] : direct.items) {
        auto found = batched.items.find(key);
        ASSERT_NE(found, batched.items.end()) << when << ": key " << key;
        EXPECT_EQ(found->second.parent, item.parent) << when << ": key " << key;
        EXPECT_EQ(found->second.text, item.text) << when << ": key " << key;
        EXPECT_EQ(found->second.image, item.image) << when << ": key " << key;
    }
    EXPECT_EQ(batched.order, direct.order) << when << ": items added in the same order";
}

} // namespace

// Two trees get the same 2000 random updates, one writing straight to its view and one through the
// batch; the fixed seed 7 gives every run the same sequence.
TEST(ErrorTreeBatch, HeldChangesReachTheViewWholeAndInTheirOrder) {
    CSiteModel model;
    for (int t = 0; t < 3; ++t) {
        model.AddModel("Building " + std::to_string(t));
        for (int g = 0; g < 3; ++g) {
            model.AddGroup(t, "Floor " + std::to_string(g));
            for (int s = 0; s < 5; ++s)
                model.AddSite(t, g, "Room " + std::to_string(s), "10.0.0.1", "", "");
        }
    }
    CRecordingView direct, batched;
    CErrorTree straight(&direct);
    CErrorTreeBatch batch(batched);
    CErrorTree held(&batch);
    std::mt19937 random(7);
    auto now = CErrorTreeBatch::Clock::now();
    for (int step = 1; step <= 2000; ++step) {
        const int t = static_cast<int>(random() % 3), g = static_cast<int>(random() % 3),
                  s = static_cast<int>(random() % 5), state = static_cast<int>(random() % 3) - 1;
        const std::string reason = random() % 4 == 0 ? "host not found" : "";
        straight.UpdateSite(model, t, 218, g, s, state, reason);
        held.UpdateSite(model, t, 218, g, s, state, reason);
        // Runs at steps 250, 750, 1250 and 1750; both trees are told of the rename before the
        // model changes, then rekeyed.
        if (step % 500 == 250) {
            // A tab renamed so that it sorts first: every item of two tabs changes its key.
            const std::string name = "A" + std::to_string(step);
            straight.Rename(MakeSiteKey(2, -1, -1), name);
            held.Rename(MakeSiteKey(2, -1, -1), name);
            ASSERT_GE(model.RenameModel(2, name), 0);
            straight.Rekey(model);
            held.Rekey(model);
        }
        // A clear in the middle must reach the batched view whole as well.
        if (step == 1500) {
            straight.Clear();
            held.Clear();
        }
        if (step % 7 == 0 || step == 2000) {
            // The clock moves a full interval before each flush, so whatever is held is due.
            now += CErrorTreeBatch::kInterval;
            ASSERT_LE(batch.DueAt(), now);
            batch.Flush(now);
            ExpectSameView(batched, direct, "after step " + std::to_string(step));
            EXPECT_FALSE(batch.Pending());
        }
    }
}

// Only the first change with nothing pending is due at once; the ones after that flush wait a
// whole interval from the start.
TEST(ErrorTreeBatch, AChangeAfterAQuietSpellIsDueAtOnceAndABurstWaitsForTheInterval) {
    CRecordingView view;
    CErrorTreeBatch batch(view);
    EXPECT_FALSE(batch.Pending());
    const auto start = CErrorTreeBatch::Clock::now();
    batch.AddItem(0, 1, "North", kPaneImageTab);
    EXPECT_TRUE(batch.Pending());
    EXPECT_LE(batch.DueAt(), start) << "the first change goes through at once";
    EXPECT_TRUE(view.items.empty()) << "held until the flush";
    batch.Flush(start);
    EXPECT_EQ(view.items.size(), 1u);
    batch.AddItem(1, 2, "Floor 1", kPaneImageGroup);
    // Repeated expands of the same items are held too; after the flush the recorded parent of key
    // 2 is the 1 it was added under.
    batch.ExpandItem(2);
    batch.ExpandItem(1);
    batch.ExpandItem(2);
    EXPECT_EQ(batch.DueAt(), start + CErrorTreeBatch::kInterval) << "the next waits for the interval";
    batch.Flush(start + CErrorTreeBatch::kInterval);
    EXPECT_EQ(view.items.at(2).parent, 1u);
    // A remove and a clear held before a new add must leave only the add once flushed.
    batch.RemoveItem(2);
    batch.ClearItems();
    batch.AddItem(0, 3, "South", kPaneImageTab);
    batch.Flush(start + 2 * CErrorTreeBatch::kInterval);
    ASSERT_EQ(view.items.size(), 1u) << "what was removed and cleared is gone";
    EXPECT_EQ(view.items.at(3).text, "South");
}
