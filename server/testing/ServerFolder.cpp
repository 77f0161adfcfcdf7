/*
 * Owns a temporary folder made by mkdtemp and removes the whole folder on destruction. Write lays
 * out the reference server's files inside it. Every path comes from m_root, which stays empty when
 * mkdtemp fails, and Write then refuses.
 */
#include "server/testing/ServerFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvo::testing {

CServerFolder::CServerFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place and creates the folder, so m_root is set only on
    // success.
    if (::mkdtemp(pattern.data())) m_root = pattern;
}

CServerFolder::~CServerFolder() {
    if (m_root.empty()) return;
    std::error_code ignored;
    // The error_code overload ignores removal failures instead of throwing from a destructor.
    std::filesystem::remove_all(m_root, ignored);
}

bool CServerFolder::Write(const std::vector<std::string>& codes, long maxUploadBytes) const {
    if (m_root.empty()) return false;
    namespace fs = std::filesystem;
    fs::create_directories(WebRoot());
    fs::create_directories(StorageDir());
    // Overwriting lets a repeated Write refresh the script.
    fs::copy_file(TALVO_SERVER_SCRIPT, WebRoot() + "/index.php", fs::copy_options::overwrite_existing);
    // The list is a "#" line followed by one code per line; codes are written unescaped.
    std::string list = "# access codes of this test server\n";
    for (const auto& code : codes) list += code + "\n";
    WriteFile("codes.txt", list);
    // The paths go between double quotes without escaping.
    WriteFile("config.ini", "codes_file = \"" + m_root + "/codes.txt\"\nstorage_dir = \"" + StorageDir() +
                                "\"\nmax_upload_bytes = " + std::to_string(maxUploadBytes) + "\n");
    return true;
}

std::string CServerFolder::Read(const std::string& relativePath) const {
    std::ifstream in(m_root + "/" + relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void CServerFolder::WriteFile(const std::string& relativePath, const std::string& text) const {
    std::ofstream out(m_root + "/" + relativePath, std::ios::binary);
    out << text;
}

}  // namespace talvo::testing
