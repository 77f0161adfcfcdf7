#pragma once
// The property dialogs the grid opens for its commands (new and edit of tabs, groups and
// sites). The windows implement them; each returns true on OK with the fields filled in, and
// leaves everything unchanged on cancel.
#include <string>

namespace talvo::grid {

struct ModelFields {
    int kind = 218; // only KELDRA tabs are added
    std::string name;
};

struct SiteFields {
    std::string name, address, link, description;
};

class IGridDialogs {
public:
    virtual ~IGridDialogs() = default;
    // tab: -1 for a new tab, else the tab being edited (fields hold its values).
    virtual bool EditModel(int tab, ModelFields& fields) = 0;
    // group: -1 for a new group of the tab.
    virtual bool EditGroup(int tab, int group, std::string& name) = 0;
    // site: -1 for a new site of the group.
    virtual bool EditSite(int tab, int group, int site, SiteFields& fields) = 0;
    // A yes/no question with a question icon; true for yes. The key names the box.
    virtual bool Ask(const std::string& textKey, const std::string& message, const std::string& caption) = 0;
    // A notice with an information icon, answered with OK.
    virtual void Tell(const std::string& textKey, const std::string& message, const std::string& caption) = 0;
};

} // namespace talvo::grid
