#pragma once
// Runs the reference server script under "php -S" on a free loopback port, with its own
// settings, codes list and storage in a temporary folder. For tests and tools.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "server/testing/ServerFolder.h"

namespace talvo::testing {

class CPhpServer {
public:
    struct Options {
        std::vector<std::string> codes;
        long maxUploadBytes = 1 << 20;
    };

    explicit CPhpServer(Options options);
    // Stops the server (by its process id) and removes the temporary folder.
    ~CPhpServer();
    CPhpServer(const CPhpServer&) = delete;
    CPhpServer& operator=(const CPhpServer&) = delete;

    // Starts php and waits (bounded) until it reports its port; false when it did not start.
    // Started again after Stop(), it listens on the same port with the same storage (a server
    // that comes back).
    bool Start();
    void Stop();

    uint16_t Port() const { return m_port; }
    // "127.0.0.1:<port>", the host setting of a manager using this server.
    std::string Host() const;
    // Folder that holds one sub-folder per code.
    std::string StorageDir() const { return m_folder.StorageDir(); }
    // The temporary folder holding the web root, settings, codes list and storage.
    const std::string& Root() const { return m_folder.Root(); }
    // What php wrote to its standard output and error so far.
    std::string Log() const;

private:
    Options m_options;
    CServerFolder m_folder{"talvo-php"};
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

}  // namespace talvo::testing
