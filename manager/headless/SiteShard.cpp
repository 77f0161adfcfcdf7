/*
 * Keeps the tabs and "TAB/GROUP" strings a monitor was given and answers three questions from
 * them: whether a group's sites are covered, which given names the project lacks, and how to list
 * the selection. A shard with neither tabs nor groups covers every site. Groups are stored exactly
 * as given and compared whole against tab + "/" + group, so a stored group is never split back
 * into its parts.
 */
#include "manager/headless/SiteShard.h"

#include <algorithm>

namespace talvo::headless {

// Only the first "/" is checked: "A/" and "/B" are refused, "A/B/C" is kept whole and later
// matches tab "A" with group "B/C" or tab "A/B" with group "C". An empty string gives npos, so
// back() is never reached on it.
bool CSiteShard::AddGroup(const std::string& tabSlashGroup) {
    const size_t slash = tabSlashGroup.find('/');
    if (slash == std::string::npos || slash == 0 || tabSlashGroup.back() == '/') return false;
    m_groups.push_back(tabSlashGroup);
    return true;
}

// A listed tab covers all its groups; otherwise the joined tab and group name must equal a stored
// group.
bool CSiteShard::Covers(const std::string& tab, const std::string& group) const {
    if (IsWhole()) return true;
    if (std::find(m_tabs.begin(), m_tabs.end(), tab) != m_tabs.end()) return true;
    return std::find(m_groups.begin(), m_groups.end(), tab + "/" + group) != m_groups.end();
}

// Keeps the given order, tabs first and then groups; a tab is found by its name alone, a group
// only when some tab and group of the model join to it.
std::vector<std::string> CSiteShard::Unmatched(const CSiteModel& model) const {
    std::vector<std::string> unmatched;
    // Walks every group of every tab and stops at the first one that passes test.
    auto anyGroup = [&](auto&& test) {
        for (const MODELINFO& m : model.Models())
            for (const GROUPINFO& g : m.groups)
                if (test(m, g)) return true;
        return false;
    };
    for (const std::string& tab : m_tabs) {
        const bool found = std::any_of(model.Models().begin(), model.Models().end(),
                                       [&](const MODELINFO& m) { return m.name == tab; });
        if (!found) unmatched.push_back(tab);
    }
    for (const std::string& group : m_groups)
        if (!anyGroup([&](const MODELINFO& m, const GROUPINFO& g) { return m.name + "/" + g.name == group; }))
            unmatched.push_back(group);
    return unmatched;
}

// Tabs come before groups whatever order they were given: --group A/3F --tab B gives "tab B, group
// A/3F"; a whole shard gives an empty string.
std::string CSiteShard::Describe() const {
    std::string text;
    for (const std::string& tab : m_tabs)
        text += (text.empty() ? "tab " : ", tab ") + tab;
    for (const std::string& group : m_groups)
        text += (text.empty() ? "group " : ", group ") + group;
    return text;
}

} // namespace talvo::headless
