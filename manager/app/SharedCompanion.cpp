/*
 * Wraps the shared store's companion-file fetch and upload as the alert center's load and save.
 * Each request status becomes either success or a reason text built by Why.
 */
#include "manager/app/SharedCompanion.h"

#include "manager/shared/InetReply.h"

namespace talvo {
namespace {

// For example, name "/campus.xml.alerts" with status 5 gives "shared server /campus.xml.alerts:
// status 5".
std::string Why(const std::string& name, int status) {
    return "shared server " + name + ": " +
           (status == kInetNotConnected ? std::string("not connected") : "status " + std::to_string(status));
}

} // namespace

void CSharedCompanion::Load(std::function<void(bool ok, const std::string& contentOrWhy)> done) {
    // The callback holds its own copy of the name, so the reason text needs nothing from this
    // object when the result arrives.
    m_store.FetchCompanion(m_name, [name = m_name, done = std::move(done)](int status, std::string content) {
        // The server has no companion file until the first acknowledgement is written.
        if (status == kInetOk || status == kInetRefused) done(true, status == kInetOk ? content : std::string());
        else done(false, Why(name, status));
    });
}

void CSharedCompanion::Save(const std::string& content, std::function<void(const std::string& failure)> done) {
    m_store.UploadCompanion(m_name, content, [name = m_name, done = std::move(done)](int status) {
        // An empty failure string tells the caller the save succeeded.
        done(status == kInetOk ? std::string() : Why(name, status));
    });
}

} // namespace talvo
