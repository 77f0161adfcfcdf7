/*
 * Keeps the companion file on local disk. Load reads the whole file and reports a missing one as
 * empty content; Save writes through WriteFileAtomically. Both call done before they return.
 */
#include "manager/alerts/CompanionStore.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/AtomicFile.h"

namespace talvo::alerts {

void CLocalCompanion::Load(std::function<void(bool ok, const std::string& contentOrWhy)> done) {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        // Only a file that does not exist counts as success with empty content, so a new project
        // starts with an empty book.
        if (errno == ENOENT) return done(true, std::string());
        return done(false, m_path + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return done(false, m_path + ": cannot be read");
    done(true, text.str());
}

void CLocalCompanion::Save(const std::string& content, std::function<void(const std::string& failure)> done) {
    if (WriteFileAtomically(m_path, content)) return done(std::string());
    // Relies on WriteFileAtomically leaving errno set when it fails.
    done(m_path + ": " + std::strerror(errno));
}

} // namespace talvo::alerts
