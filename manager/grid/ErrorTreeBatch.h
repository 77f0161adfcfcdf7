#pragma once
// Changes of the error tree held back and handed to the pane's view together. A campus-wide
// outage changes thousands of items within seconds; a tree view that lays itself out and
// redraws after each change would hold the window up. The first change after a quiet spell is
// due at once; later ones are due when kInterval has passed since the last hand-over. The
// changes reach the view whole and in their order, so the view ends up as it would have.
// Plain C++: the pane asks when to flush and keeps the timer.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/grid/ErrorTree.h"

namespace talvo::grid {

class CErrorTreeBatch : public IErrorTreeView {
public:
    using Clock = std::chrono::steady_clock;
    // Each hand-over lays the pane out and repaints it: at a campus's rate of changes, every
    // 100 ms cost the window thread a third more than every 250 ms, still well within what
    // an operator sees as at once.
    static constexpr std::chrono::milliseconds kInterval{250};

    explicit CErrorTreeBatch(IErrorTreeView& target) : m_target(target) {}

    void AddItem(uint32_t parentKey, uint32_t key, const std::string& text, int image) override;
    void RemoveItem(uint32_t key) override;
    void RekeyItem(uint32_t oldKey, uint32_t newKey) override;
    void SetItemText(uint32_t key, const std::string& text) override;
    void ExpandItem(uint32_t key) override;
    void ClearItems() override;

    bool Pending() const { return !m_changes.empty(); }
    // When the held changes are to reach the view: now after a quiet spell, else kInterval
    // after the last hand-over.
    Clock::time_point DueAt() const { return m_lastFlush + kInterval; }
    // Hands every held change to the view, in order.
    void Flush(Clock::time_point now);

private:
    struct Change {
        enum Kind { Add, Remove, Rekey, Text, Expand, Clear } kind;
        uint32_t parentKey = 0, key = 0, newKey = 0;
        std::string text;
        int image = 0;
    };

    IErrorTreeView& m_target;
    std::vector<Change> m_changes;
    Clock::time_point m_lastFlush{};
};

} // namespace talvo::grid
