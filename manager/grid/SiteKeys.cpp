/*
 * Walks the model's tabs, groups and sites by name and builds the key from the matches' ids and
 * the tab's type.
 */
#include "manager/grid/SiteKeys.h"

#include "manager/model/SiteKey.h"

namespace talvo::grid {

uint32_t KeyForNames(const CSiteModel& model, const std::string& tab, const std::string& group,
                     const std::string& site) {
    for (const MODELINFO& m : model.Models()) {
        if (m.name != tab) continue;
        if (group.empty()) return MakeSiteKey(m.id, -1, -1, m.type);
        for (const GROUPINFO& g : m.groups) {
            if (g.name != group) continue;
            if (site.empty()) return MakeSiteKey(m.id, g.id, -1, m.type);
            for (const SITEINFO& s : g.sites)
                if (s.name == site) return MakeSiteKey(m.id, g.id, s.id, m.type);
            // Only the first group with the name is searched; a later duplicate is never reached.
            return kNoKey;
        }
        return kNoKey;
    }
    return kNoKey;
}

} // namespace talvo::grid
