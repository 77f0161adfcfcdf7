#pragma once
// The companion file of a project on the shared server, read and written through the shared
// store's request queue (so it never blocks the user-interface thread).
#include "manager/alerts/CompanionStore.h"
#include "manager/shared/SharedProjectStore.h"

namespace talvo {

class CSharedCompanion : public alerts::ICompanionStore {
public:
    // slashName: "/campus.xml.alerts".
    CSharedCompanion(CSharedProjectStore& store, std::string slashName)
        : m_store(store), m_name(std::move(slashName)) {}
    void Load(std::function<void(bool ok, const std::string& contentOrWhy)> done) override;
    void Save(const std::string& content, std::function<void(const std::string& failure)> done) override;
    std::string Name() const override { return m_name; }

private:
    CSharedProjectStore& m_store;
    std::string m_name;
};

} // namespace talvo
