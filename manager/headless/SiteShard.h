#pragma once
// The part of a project one monitor watches, so that several monitors on several machines
// cover a campus from one shared project: whole tabs (--tab NAME) and single groups
// (--group TAB/GROUP). Without any, the monitor watches every site.
#include <string>
#include <vector>

#include "manager/model/SiteModel.h"

namespace talvo::headless {

class CSiteShard {
public:
    void AddTab(const std::string& tab) { m_tabs.push_back(tab); }
    // "TAB/GROUP"; false when there is no "/" with a name on each side.
    bool AddGroup(const std::string& tabSlashGroup);

    bool IsWhole() const { return m_tabs.empty() && m_groups.empty(); }
    // Whether this monitor watches the group's sites. A tab or group name may itself hold "/":
    // a group is named by its tab, "/" and its own name, compared whole.
    bool Covers(const std::string& tab, const std::string& group) const;
    // The given tabs and groups that the project does not have (each as given).
    std::vector<std::string> Unmatched(const CSiteModel& model) const;
    // "tab A, tab B, group A/3F" for the monitor's first lines.
    std::string Describe() const;

private:
    std::vector<std::string> m_tabs;
    std::vector<std::string> m_groups; // "TAB/GROUP" as given
};

} // namespace talvo::headless
