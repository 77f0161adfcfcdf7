#pragma once
// Where the project's companion file is read and written: beside a local project, or on the
// shared server (manager/app). Results arrive on the dispatcher's thread.
#include <functional>
#include <string>

namespace talvo::alerts {

class ICompanionStore {
public:
    virtual ~ICompanionStore() = default;
    // done(true, content): read (a file that does not exist yet reads as empty);
    // done(false, why): it could not be read.
    virtual void Load(std::function<void(bool ok, const std::string& contentOrWhy)> done) = 0;
    // done("") when written, else why not.
    virtual void Save(const std::string& content, std::function<void(const std::string& failure)> done) = 0;
    // What the operator is told it is (a path or a server name).
    virtual std::string Name() const = 0;
};

// The companion file beside a local project, read and written at once (atomically).
class CLocalCompanion : public ICompanionStore {
public:
    explicit CLocalCompanion(std::string path) : m_path(std::move(path)) {}
    void Load(std::function<void(bool ok, const std::string& contentOrWhy)> done) override;
    void Save(const std::string& content, std::function<void(const std::string& failure)> done) override;
    std::string Name() const override { return m_path; }

private:
    std::string m_path;
};

} // namespace talvo::alerts
