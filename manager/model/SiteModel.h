#pragma once
// The manager's tree of models (tabs), groups and sites. Every list stays ordered by name
// (UTF-16 code units) and every record's id equals its position; positions are a record's
// only identity. Queries hand out copies. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "manager/model/ModelRecords.h"

namespace talvo {

class CSiteModel {
public:
    // Each returns the new position of the record, or -1 for an empty name or a position out of range.
    int AddModel(const std::string& name);
    int RenameModel(int m, const std::string& name);
    int AddGroup(int m, const std::string& name);
    int RenameGroup(int m, int g, const std::string& name);
    int AddSite(int m, int g, const std::string& name, const std::string& addr, const std::string& link,
                const std::string& desc);
    int UpdateSite(int m, int g, int s, const std::string& name, const std::string& addr, const std::string& link,
                   const std::string& desc);

    // 1, or 0 when a position is out of range.
    int RemoveModel(int m);
    int RemoveGroup(int m, int g);
    int RemoveSite(int m, int g, int s);

    int GetModelCount() const;
    int GetGroupCount(int m) const;       // -1 when m is out of range
    int GetSiteCount(int m, int g) const; // -1 when m or g is out of range

    // 1 and a full copy, or 0 when out of range.
    int GetModel(int m, MODELINFO& out) const;
    int GetGroup(int m, int g, GROUPINFO& out) const;
    int GetSite(int m, int g, int s, SITEINFO& out) const;

    void ClearModels();

    // 0 when another record (not at position except; -1 checks all) has exactly this name, else 1.
    int IsModelNameFree(const std::string& name, int except) const;
    // Only KELDRA models keep names unique; any other type gives 1.
    int IsGroupNameFree(int type, int m, const std::string& name, int except) const;
    int IsSiteNameFree(int g, int type, int m, const std::string& name, int except) const;

    // Adds whole models read from a file at once: texts are fitted to their fields, empty
    // names are dropped with everything below them, and every list is ordered and
    // numbered as if each record had been added on its own.
    void AddLoadedModels(std::vector<MODELINFO> models);

    // Read-only view for writers that walk the whole tree without copying it.
    const std::vector<MODELINFO>& Models() const { return m_models; }

private:
    MODELINFO* FindModel(int m);
    const MODELINFO* FindModel(int m) const;
    GROUPINFO* FindGroup(int m, int g);
    const GROUPINFO* FindGroup(int m, int g) const;

    std::vector<MODELINFO> m_models;
};

} // namespace talvo
