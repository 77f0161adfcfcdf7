#pragma once
// The reference server's files for one test server, in a temporary folder: the web root with
// index.php, the settings file, the codes list and the storage. Removed with the object.
#include <string>
#include <vector>

namespace talvo::testing {

class CServerFolder {
public:
    // prefix names the temporary folder ("talvo-php" gives /tmp/talvo-php-XXXXXX).
    explicit CServerFolder(const std::string& prefix);
    ~CServerFolder();
    CServerFolder(const CServerFolder&) = delete;
    CServerFolder& operator=(const CServerFolder&) = delete;

    // Writes www/index.php, codes.txt, config.ini (codes_file, storage_dir, max_upload_bytes)
    // and makes storage/; false when there is no folder.
    bool Write(const std::vector<std::string>& codes, long maxUploadBytes) const;

    // Empty when no temporary folder could be made.
    const std::string& Root() const { return m_root; }
    std::string WebRoot() const { return m_root + "/www"; }
    std::string ConfigFile() const { return m_root + "/config.ini"; }
    std::string StorageDir() const { return m_root + "/storage"; }
    // The text of a file below the folder ("" when it cannot be read).
    std::string Read(const std::string& relativePath) const;
    // Writes a file below the folder.
    void WriteFile(const std::string& relativePath, const std::string& text) const;

private:
    std::string m_root;
};

}  // namespace talvo::testing
