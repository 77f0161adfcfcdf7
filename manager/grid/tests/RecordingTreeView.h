#pragma once
// The error tree's view as the pane would keep it, for tests: key to parent, text and image,
// and the keys in the order they were added.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "manager/grid/ErrorTree.h"

namespace talvo::grid::test {

// The view as the pane would keep it: key to (parent, text, image).
class CRecordingView : public IErrorTreeView {
public:
    struct Item {
        uint32_t parent;
        std::string text;
        int image;
    };
    void AddItem(uint32_t parent, uint32_t key, const std::string& text, int image) override {
        EXPECT_EQ(items.count(key), 0u) << "key added twice";
        items[key] = {parent, text, image};
        order.push_back(key);
    }
    void RemoveItem(uint32_t key) override {
        EXPECT_EQ(items.count(key), 1u) << "removing a missing key";
        for (auto it = items.begin(); it != items.end();)
            it = it->second.parent == key ? (RemoveItem(it->first), items.begin()) : std::next(it);
        items.erase(key);
    }
    void RekeyItem(uint32_t oldKey, uint32_t newKey) override {
        ASSERT_EQ(items.count(oldKey), 1u);
        ASSERT_EQ(items.count(newKey), 0u) << "two items would share a key";
        items[newKey] = items[oldKey];
        items.erase(oldKey);
        for (auto& [k, item] : items)
            if (item.parent == oldKey) item.parent = newKey;
    }
    void SetItemText(uint32_t key, const std::string& text) override { items.at(key).text = text; }
    void ExpandItem(uint32_t) override {}
    void ClearItems() override { items.clear(); }
    std::map<uint32_t, Item> items;
    std::vector<uint32_t> order;
};

} // namespace talvo::grid::test
