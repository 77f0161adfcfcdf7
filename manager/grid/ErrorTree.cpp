/*
 * Keeps the error pane's tree as nested vectors of tab, group and site nodes and mirrors every
 * change onto the optional view, so the view always shows the same items under the same keys.
 * UpdateSite creates missing tab and group nodes on the way down, or removes a site when its state
 * is below zero. RemoveSite prunes a group or tab once its last site goes, telling the view child
 * first. Rekey recomputes every key from the names stored in the nodes after the model changes.
 * Node pointers point into the vectors, so they are only used before the next insert or erase at
 * that level.
 */
#include "manager/grid/ErrorTree.h"

#include <algorithm>

#include "manager/grid/SiteKeys.h"
#include "manager/model/SiteKey.h"

namespace talvo::grid {

namespace {

using Node = CErrorTree::Node;

// Linear search of one level; the pointer stays valid until that vector is changed.
Node* FindIn(std::vector<Node>& nodes, uint32_t key) {
    for (Node& n : nodes)
        if (n.key == key) return &n;
    return nullptr;
}

} // namespace

// Example: text "Hall", reason "timeout" gives "Hall (timeout)"; an empty reason gives "Hall".
std::string CErrorTree::Shown(const Node& node) {
    return node.reason.empty() ? node.text : node.text + " (" + node.reason + ")";
}

// Walks tab, group and site levels depth first and returns the first node whose key matches,
// whatever its level.
const CErrorTree::Node* CErrorTree::Find(uint32_t key) const {
    for (const Node& t : m_tabs) {
        if (t.key == key) return &t;
        for (const Node& g : t.children) {
            if (g.key == key) return &g;
            for (const Node& s : g.children)
                if (s.key == key) return &s;
        }
    }
    return nullptr;
}

CErrorTree::SitePath CErrorTree::FindSite(uint32_t key) const {
    const SiteKeyParts parts = SplitSiteKey(key);
    // A negative site part means the key names a tab or group, not a site, so there is no site
    // path.
    if (parts.site < 0) return {};
    // The tab and group keys are rebuilt from the site key's own parts, so only one tab and one
    // group are searched.
    const uint32_t tabKey = MakeSiteKey(parts.model, -1, -1, parts.type);
    const uint32_t groupKey = MakeSiteKey(parts.model, parts.group, -1, parts.type);
    const auto byKey = [](uint32_t k) { return [k](const Node& n) { return n.key == k; }; };
    auto t = std::find_if(m_tabs.begin(), m_tabs.end(), byKey(tabKey));
    if (t == m_tabs.end()) return {};
    auto g = std::find_if(t->children.begin(), t->children.end(), byKey(groupKey));
    if (g == t->children.end()) return {};
    auto s = std::find_if(g->children.begin(), g->children.end(), byKey(key));
    if (s == g->children.end()) return {};
    return SitePath{&*t, &*g, &*s};
}

void CErrorTree::RemoveSite(uint32_t key) {
    const SitePath path = FindSite(key);
    if (!path.site) return;
    // The path points into this tree's own items.
    Node& tab = const_cast<Node&>(*path.tab);
    // Both keys are saved now because erasing the group or tab below destroys the nodes that hold
    // them.
    Node& group = const_cast<Node&>(*path.group);
    const uint32_t tabKey = tab.key, groupKey = group.key;
    // The index is recovered from the pointer's offset into the children array.
    group.children.erase(group.children.begin() + (path.site - group.children.data()));
    if (m_view) m_view->RemoveItem(key);
    if (!group.children.empty()) return;
    tab.children.erase(tab.children.begin() + (path.group - tab.children.data()));
    if (m_view) m_view->RemoveItem(groupKey);
    if (!tab.children.empty()) return;
    m_tabs.erase(m_tabs.begin() + (path.tab - m_tabs.data()));
    if (m_view) m_view->RemoveItem(tabKey);
}

void CErrorTree::UpdateSite(const CSiteModel& model, int tab, int kind, int group, int site, int state,
                            const std::string& reason) {
    const uint32_t siteKey = MakeSiteKey(tab, group, site, kind);
    // A state below zero means connected without error, so the site leaves the tree.
    if (state < 0) {
        RemoveSite(siteKey);
        return;
    }
    // The names only, read in place: a copy of the tab would copy every site in it.
    const std::vector<MODELINFO>& models = model.Models();
    // Indexes outside the model are ignored without touching the tree or the view.
    if (tab < 0 || tab >= int(models.size())) return;
    const MODELINFO& m = models[tab];
    if (group < 0 || group >= int(m.groups.size())) return;
    const GROUPINFO& g = m.groups[group];
    if (site < 0 || site >= int(g.sites.size())) return;
    const SITEINFO& s = g.sites[site];

    const uint32_t tabKey = MakeSiteKey(tab, -1, -1, kind);
    const uint32_t groupKey = MakeSiteKey(tab, group, -1, kind);
    Node* tabNode = FindIn(m_tabs, tabKey);
    if (!tabNode) {
        m_tabs.push_back(Node{tabKey, m.name, kPaneImageTab, {}, {}});
        tabNode = &m_tabs.back();
        if (m_view) m_view->AddItem(0, tabKey, m.name, kPaneImageTab);
    }
    Node* groupNode = FindIn(tabNode->children, groupKey);
    if (!groupNode) {
        tabNode->children.push_back(Node{groupKey, g.name, kPaneImageGroup, {}, {}});
        groupNode = &tabNode->children.back();
        if (m_view) m_view->AddItem(tabKey, groupKey, g.name, kPaneImageGroup);
    }
    // A site already listed only takes the new reason; its image stays as it was first set.
    if (Node* shown = FindIn(groupNode->children, siteKey)) {
        if (shown->reason != reason) {
            shown->reason = reason;
            if (m_view) m_view->SetItemText(siteKey, Shown(*shown));
        }
    } else {
        // State 0 gives kPaneImageDown (2) and state 1 gives kPaneImageError (3).
        const int image = state + kPaneImageDown;
        groupNode->children.push_back(Node{siteKey, s.name, image, {}, reason});
        if (m_view) m_view->AddItem(groupKey, siteKey, Shown(groupNode->children.back()), image);
    }
    // Group and tab are expanded on every update, so a newly reported site is visible even if the
    // operator collapsed them.
    if (m_view) {
        m_view->ExpandItem(groupKey);
        m_view->ExpandItem(tabKey);
    }
}

void CErrorTree::Rename(uint32_t key, const std::string& text) {
    // The key is not changed here; Rekey assigns the key the new name leads to.
    Node* node = const_cast<Node*>(Find(key));
    // Setting the same text again is skipped, so the view gets no needless update.
    if (!node || node->text == text) return;
    node->text = text;
    if (m_view) m_view->SetItemText(key, Shown(*node));
}

void CErrorTree::Clear() {
    m_tabs.clear();
    if (m_view) m_view->ClearItems();
}

void CErrorTree::Rekey(const CSiteModel& model) {
    // Keys move in both directions, so every item first gets a new key computed from the old
    // tree; the view is told only afterwards, in an order that never holds one key twice.
    struct Change {
        uint32_t oldKey, newKey;
    };
    std::vector<Change> changes;
    std::vector<uint32_t> gone;
    for (auto t = m_tabs.begin(); t != m_tabs.end();) {
        for (auto g = t->children.begin(); g != t->children.end();) {
            for (auto s = g->children.begin(); s != g->children.end();) {
                uint32_t key = KeyForNames(model, t->text, g->text, s->text);
                // kNoKey means the names no longer lead to a model item, so the site is dropped
                // and its old key noted for the view.
                if (key == kNoKey) {
                    gone.push_back(s->key);
                    s = g->children.erase(s);
                } else {
                    if (key != s->key) changes.push_back({s->key, key});
                    s->key = key;
                    ++s;
                }
            }
            uint32_t key = KeyForNames(model, t->text, g->text, "");
            // A group also goes when it lost all its sites, just as RemoveSite would do.
            if (key == kNoKey || g->children.empty()) {
                gone.push_back(g->key);
                g = t->children.erase(g);
            } else {
                if (key != g->key) changes.push_back({g->key, key});
                g->key = key;
                ++g;
            }
        }
        // Empty group and site names ask for the tab-level key.
        uint32_t key = KeyForNames(model, t->text, "", "");
        if (key == kNoKey || t->children.empty()) {
            gone.push_back(t->key);
            t = m_tabs.erase(t);
        } else {
            if (key != t->key) changes.push_back({t->key, key});
            t->key = key;
            ++t;
        }
    }
    if (!m_view) return;
    // Removals come first, so a new key equal to a removed item's old key is already free when the
    // renames reach it.
    for (uint32_t key : gone)
        m_view->RemoveItem(key);
    // Through keys no item can hold (type byte 0), so that a swap of two keys stays unambiguous.
    for (size_t i = 0; i < changes.size(); ++i)
        m_view->RekeyItem(changes[i].oldKey, static_cast<uint32_t>(i + 1));
    // Example: items A at key 5 and B at key 7 swap keys; A goes to 1 and B to 2, then 1 goes to 7
    // and 2 to 5, and no key is ever held by two items.
    for (size_t i = 0; i < changes.size(); ++i)
        m_view->RekeyItem(static_cast<uint32_t>(i + 1), changes[i].newKey);
}

} // namespace talvo::grid
