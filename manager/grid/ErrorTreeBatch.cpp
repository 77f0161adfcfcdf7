/*
 * Records each view call as a Change in arrival order, and Flush replays them on the target view
 * in that same order. Only ExpandItem drops calls: one already pending in the trailing run of
 * expansions is skipped.
 */
#include "manager/grid/ErrorTreeBatch.h"

namespace talvo::grid {

void CErrorTreeBatch::AddItem(uint32_t parentKey, uint32_t key, const std::string& text, int image) {
    m_changes.push_back({Change::Add, parentKey, key, 0, text, image});
}

void CErrorTreeBatch::RemoveItem(uint32_t key) {
    m_changes.push_back({Change::Remove, 0, key, 0, {}, 0});
}

void CErrorTreeBatch::RekeyItem(uint32_t oldKey, uint32_t newKey) {
    m_changes.push_back({Change::Rekey, 0, oldKey, newKey, {}, 0});
}

void CErrorTreeBatch::SetItemText(uint32_t key, const std::string& text) {
    m_changes.push_back({Change::Text, 0, key, 0, text, 0});
}

void CErrorTreeBatch::ExpandItem(uint32_t key) {
    // A site's update expands its group and tab every time; once per batch is enough.
    if (!m_changes.empty() && m_changes.back().kind == Change::Expand && m_changes.back().key == key) return;
    // Only the trailing run of expansions is searched, so an expansion recorded before a later add
    // or removal is kept and order relative to those changes is preserved.
    for (auto it = m_changes.rbegin(); it != m_changes.rend() && it->kind == Change::Expand; ++it)
        if (it->key == key) return;
    m_changes.push_back({Change::Expand, 0, key, 0, {}, 0});
}

void CErrorTreeBatch::ClearItems() {
    m_changes.push_back({Change::Clear, 0, 0, 0, {}, 0});
}

void CErrorTreeBatch::Flush(Clock::time_point now) {
    // Recording the time moves DueAt to kInterval after this hand-over.
    m_lastFlush = now;
    // Taken first: the view may cause further changes while it applies these.
    std::vector<Change> changes;
    // Anything the target records while replaying lands in the fresh m_changes and waits for the
    // next Flush.
    changes.swap(m_changes);
    for (const Change& c : changes) {
        switch (c.kind) {
        case Change::Add: m_target.AddItem(c.parentKey, c.key, c.text, c.image); break;
        case Change::Remove: m_target.RemoveItem(c.key); break;
        case Change::Rekey: m_target.RekeyItem(c.key, c.newKey); break;
        case Change::Text: m_target.SetItemText(c.key, c.text); break;
        case Change::Expand: m_target.ExpandItem(c.key); break;
        case Change::Clear: m_target.ClearItems(); break;
        }
    }
}

} // namespace talvo::grid
