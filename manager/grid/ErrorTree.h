#pragma once
// The error pane's tree of sites that are not connected or report an error, by tab and group.
// A site enters with its state's image when it goes down or reports an error and keeps that
// item until it is connected again without error; a group or tab item goes with its last site.
// Plain C++: the pane shows the tree through IErrorTreeView.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manager/model/SiteModel.h"

namespace talvo::grid {

// Images of the error pane.
enum ErrorPaneImage : int { kPaneImageTab = 0, kPaneImageGroup = 1, kPaneImageDown = 2, kPaneImageError = 3 };

class IErrorTreeView {
public:
    virtual ~IErrorTreeView() = default;
    // parentKey 0: a top-level (tab) item. Items are appended at the end of their level.
    virtual void AddItem(uint32_t parentKey, uint32_t key, const std::string& text, int image) = 0;
    virtual void RemoveItem(uint32_t key) = 0;
    virtual void RekeyItem(uint32_t oldKey, uint32_t newKey) = 0;
    virtual void SetItemText(uint32_t key, const std::string& text) = 0;
    virtual void ExpandItem(uint32_t key) = 0;
    virtual void ClearItems() = 0;
};

class CErrorTree {
public:
    struct Node {
        uint32_t key = 0;
        std::string text;    // the tab's, group's or site's name
        int image = 0;
        std::vector<Node> children;
        std::string reason;  // a site's: why its address cannot be reached ("" when that is not why)
    };
    // What an item shows: its name, and the reason after it in brackets.
    static std::string Shown(const Node& node);

    explicit CErrorTree(IErrorTreeView* view = nullptr) : m_view(view) {}
    void SetView(IErrorTreeView* view) { m_view = view; }

    // state: -1 connected without error, 0 not connected, 1 error. reason: why the site's
    // address cannot be reached ("" when that is not why); a site already shown takes a new one.
    void UpdateSite(const CSiteModel& model, int tab, int kind, int group, int site, int state,
                    const std::string& reason = std::string());
    void Clear();
    // A tab, group or site was renamed (key: its key before the change); call before Rekey.
    void Rename(uint32_t key, const std::string& text);
    // After tabs, groups or sites were renamed, added or removed: every item takes the key its
    // names now have; items whose site, group or tab is gone are removed.
    void Rekey(const CSiteModel& model);

    const std::vector<Node>& Tabs() const { return m_tabs; }
    const Node* Find(uint32_t key) const;

    // A site's item with the group and tab items above it (their texts are its names).
    struct SitePath {
        const Node* tab = nullptr;
        const Node* group = nullptr;
        const Node* site = nullptr; // null: the site is not listed
    };
    // Found through the group and tab its key names, without looking through every site.
    SitePath FindSite(uint32_t key) const;
    template <class F> void ForEachSite(F&& visit) const {
        for (const Node& t : m_tabs)
            for (const Node& g : t.children)
                for (const Node& s : g.children)
                    visit(SitePath{&t, &g, &s});
    }

private:
    void RemoveSite(uint32_t key);

    IErrorTreeView* m_view;
    std::vector<Node> m_tabs;
};

} // namespace talvo::grid
