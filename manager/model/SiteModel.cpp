/*
 * Keeps the model, group and site lists of CSiteModel ordered by name and numbered by position.
 * Every add, rename or update goes through InsertOrdered, which places the record after any equal
 * names and renumbers the whole list; removals renumber what is left. Lookups go through FindModel
 * and FindGroup, which turn an out-of-range position into null, so each public method can answer
 * -1 or 0 instead of indexing. AddLoadedModels applies the same fitting, dropping and ordering to
 * a whole tree read from a file in one pass. A position returned by one call is stale after any
 * later add, rename or remove at that level.
 */
#include "manager/model/SiteModel.h"

#include <algorithm>

#include "manager/model/FieldText.h"

namespace talvo {
namespace {

// A strict ordering for sorting and searching. Two records with the same name count as neither
// before the other, so their relative order comes from insertion order or from the stable sort.
template <typename Record> bool NameBefore(const Record& a, const Record& b) {
    return CompareByCodeUnit(a.name, b.name) < 0;
}

// Makes each record's id its index again. This is needed after every insert, erase or sort because
// ids are positions: erasing index 1 from ids 0,1,2 leaves ids 0,1.
template <typename Record> void Renumber(std::vector<Record>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].id = static_cast<int32_t>(i);
}

// Puts the record into the ordered list after any records of equal name and renumbers
// the list; returns the record's position.
template <typename Record> int InsertOrdered(std::vector<Record>& list, Record record) {
    // upper_bound puts a new record after all equal names: inserting "B" into A,B,C lands at
    // position 2, giving A,B,B,C with the new record at id 2.
    auto at = std::upper_bound(list.begin(), list.end(), record, NameBefore<Record>);
    const int position = static_cast<int>(at - list.begin());
    list.insert(at, std::move(record));
    Renumber(list);
    return position;
}

// Takes the record at p out of the list and puts it back at its ordered place.
template <typename Record> int Reorder(std::vector<Record>& list, std::size_t p) {
    // The record is taken out before the search so the rest of the list stays ordered for
    // upper_bound. For example, renaming C in A,B,C to "0" erases it, then inserts it at 0, and 0
    // is returned.
    Record record = std::move(list[p]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(p));
    return InsertOrdered(list, std::move(record));
}

// Takes a signed index so that -1 or any other negative value is rejected rather than wrapping to
// a huge size_t.
template <typename Record> bool InRange(const std::vector<Record>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// Returns 0 and leaves the list untouched when index is out of range; otherwise it erases and
// renumbers, so every later record's id drops by one.
template <typename Record> int EraseAt(std::vector<Record>& list, int index) {
    if (!InRange(list, index)) return 0;
    list.erase(list.begin() + index);
    Renumber(list);
    return 1;
}

// Uses an exact byte comparison, unlike the code-unit ordering. An except of -1 matches no index,
// so every record is checked; an empty list gives 1.
template <typename Record> int IsNameFreeIn(const std::vector<Record>& list, const std::string& name, int except) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (static_cast<int>(i) != except && list[i].name == name) return 0;
    return 1;
}

// stable_sort keeps records of equal name in the order they came in, which matches what one-by-one
// InsertOrdered calls give, since each insert goes after its equals.
template <typename Record> void SortAndRenumber(std::vector<Record>& list) {
    std::stable_sort(list.begin(), list.end(), NameBefore<Record>);
    Renumber(list);
}

// Each site text passes through FitToCapacity with its own capacity, so adds, updates and loads
// all store sites the same way.
SITEINFO MakeSite(const std::string& name, const std::string& addr, const std::string& link, const std::string& desc) {
    SITEINFO site;
    site.name = FitToCapacity(name, kNameCapacity);
    site.addr = FitToCapacity(addr, kAddrCapacity);
    site.link = FitToCapacity(link, kLinkCapacity);
    site.desc = FitToCapacity(desc, kDescCapacity);
    return site;
}

} // namespace

// Null for a negative m or one past the end; the const overload below applies the same test.
MODELINFO* CSiteModel::FindModel(int m) {
    return InRange(m_models, m) ? &m_models[m] : nullptr;
}
const MODELINFO* CSiteModel::FindModel(int m) const {
    return InRange(m_models, m) ? &m_models[m] : nullptr;
}

// Checks m before g, so an out-of-range model never touches a groups list.
GROUPINFO* CSiteModel::FindGroup(int m, int g) {
    MODELINFO* model = FindModel(m);
    return model && InRange(model->groups, g) ? &model->groups[g] : nullptr;
}
const GROUPINFO* CSiteModel::FindGroup(int m, int g) const {
    const MODELINFO* model = FindModel(m);
    return model && InRange(model->groups, g) ? &model->groups[g] : nullptr;
}

// An empty name gives -1 before anything changes. The name is fitted before insertion, so ordering
// uses the stored text, and every added model gets the KELDRA type.
int CSiteModel::AddModel(const std::string& name) {
    if (name.empty()) return -1;
    MODELINFO model;
    model.type = MODEL_TYPE_KELDRA;
    model.name = FitToCapacity(name, kNameCapacity);
    return InsertOrdered(m_models, std::move(model));
}

// The name is changed in place first, then Reorder moves the record, so the returned position can
// differ from m: renaming the first of A,B,C to Z returns 2.
int CSiteModel::RenameModel(int m, const std::string& name) {
    MODELINFO* model = FindModel(m);
    if (!model || name.empty()) return -1;
    model->name = FitToCapacity(name, kNameCapacity);
    return Reorder(m_models, static_cast<std::size_t>(m));
}

int CSiteModel::AddGroup(int m, const std::string& name) {
    MODELINFO* model = FindModel(m);
    if (!model || name.empty()) return -1;
    GROUPINFO group;
    group.name = FitToCapacity(name, kNameCapacity);
    return InsertOrdered(model->groups, std::move(group));
}

int CSiteModel::RenameGroup(int m, int g, const std::string& name) {
    GROUPINFO* group = FindGroup(m, g);
    if (!group || name.empty()) return -1;
    group->name = FitToCapacity(name, kNameCapacity);
    // m_models[m] is in range here because FindGroup has already returned a group for this m.
    return Reorder(m_models[m].groups, static_cast<std::size_t>(g));
}

int CSiteModel::AddSite(int m, int g, const std::string& name, const std::string& addr, const std::string& link,
                        const std::string& desc) {
    GROUPINFO* group = FindGroup(m, g);
    if (!group || name.empty()) return -1;
    return InsertOrdered(group->sites, MakeSite(name, addr, link, desc));
}

int CSiteModel::UpdateSite(int m, int g, int s, const std::string& name, const std::string& addr,
                           const std::string& link, const std::string& desc) {
    GROUPINFO* group = FindGroup(m, g);
    if (!group || !InRange(group->sites, s) || name.empty()) return -1;
    // The whole record is replaced, so any field that MakeSite does not set takes its default
    // value.
    group->sites[s] = MakeSite(name, addr, link, desc);
    return Reorder(group->sites, static_cast<std::size_t>(s));
}

// Removing a model drops all its groups and sites along with it.
int CSiteModel::RemoveModel(int m) {
    return EraseAt(m_models, m);
}

int CSiteModel::RemoveGroup(int m, int g) {
    MODELINFO* model = FindModel(m);
    return model ? EraseAt(model->groups, g) : 0;
}

int CSiteModel::RemoveSite(int m, int g, int s) {
    GROUPINFO* group = FindGroup(m, g);
    return group ? EraseAt(group->sites, s) : 0;
}

int CSiteModel::GetModelCount() const {
    return static_cast<int>(m_models.size());
}

// -1 separates a bad position from an empty list, which gives 0.
int CSiteModel::GetGroupCount(int m) const {
    const MODELINFO* model = FindModel(m);
    return model ? static_cast<int>(model->groups.size()) : -1;
}

int CSiteModel::GetSiteCount(int m, int g) const {
    const GROUPINFO* group = FindGroup(m, g);
    return group ? static_cast<int>(group->sites.size()) : -1;
}

// out is written only on success; on 0 it keeps its previous content.
int CSiteModel::GetModel(int m, MODELINFO& out) const {
    const MODELINFO* model = FindModel(m);
    if (!model) return 0;
    out = *model;
    return 1;
}

int CSiteModel::GetGroup(int m, int g, GROUPINFO& out) const {
    const GROUPINFO* group = FindGroup(m, g);
    if (!group) return 0;
    out = *group;
    return 1;
}

int CSiteModel::GetSite(int m, int g, int s, SITEINFO& out) const {
    const GROUPINFO* group = FindGroup(m, g);
    if (!group || !InRange(group->sites, s)) return 0;
    out = group->sites[s];
    return 1;
}

void CSiteModel::ClearModels() {
    m_models.clear();
}

int CSiteModel::IsModelNameFree(const std::string& name, int except) const {
    return IsNameFreeIn(m_models, name, except);
}

// Types other than KELDRA skip the check entirely, and a missing model also counts as free.
int CSiteModel::IsGroupNameFree(int type, int m, const std::string& name, int except) const {
    if (type != MODEL_TYPE_KELDRA) return 1;
    const MODELINFO* model = FindModel(m);
    return model ? IsNameFreeIn(model->groups, name, except) : 1;
}

int CSiteModel::IsSiteNameFree(int g, int type, int m, const std::string& name, int except) const {
    if (type != MODEL_TYPE_KELDRA) return 1;
    const GROUPINFO* group = FindGroup(m, g);
    return group ? IsNameFreeIn(group->sites, name, except) : 1;
}

// Loaded models are appended to any existing ones before the final sort, so the two sets
// interleave by name and every id is renumbered. Each model's type is forced to KELDRA, and each
// list is sorted bottom-up: sites, then groups, then models.
void CSiteModel::AddLoadedModels(std::vector<MODELINFO> models) {
    auto emptyName = [](const auto& record) { return record.name.empty(); };
    // Dropping records before the loop means a model with an empty name takes its groups and sites
    // with it and never reaches the fitting.
    std::erase_if(models, emptyName);
    for (MODELINFO& model : models) {
        model.type = MODEL_TYPE_KELDRA;
        model.name = FitToCapacity(model.name, kNameCapacity);
        std::erase_if(model.groups, emptyName);
        for (GROUPINFO& group : model.groups) {
            group.name = FitToCapacity(group.name, kNameCapacity);
            std::erase_if(group.sites, emptyName);
            for (SITEINFO& site : group.sites)
                site = MakeSite(site.name, site.addr, site.link, site.desc);
            SortAndRenumber(group.sites);
        }
        SortAndRenumber(model.groups);
    }
    // Reserving once avoids repeated growth while appending; existing models keep their ids only
    // until the sort below renumbers everything.
    m_models.reserve(m_models.size() + models.size());
    for (MODELINFO& model : models)
        m_models.push_back(std::move(model));
    SortAndRenumber(m_models);
}

} // namespace talvo
