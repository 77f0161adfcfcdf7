#pragma once
// Debian's Apache with mod_php serving the reference server over HTTPS on a free loopback
// port, configured from the Apache example the package ships (server/testing/apache-https.sh
// writes its configuration, a certificate authority made for the run and the certificates),
// with its own settings, codes list and storage in a temporary folder. Started and stopped by
// its process id; no system service is touched. For tests.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ChildProcess.h"
#include "server/testing/ServerFolder.h"

namespace talvo::testing {

class CApacheServer {
public:
    struct Options {
        std::vector<std::string> codes;
        long maxUploadBytes = 8 << 20;
        // Further configuration (test virtual hosts); "@PORT@" and "@TLS@" (the folder of
        // ca.pem, server.pem/key and other.pem/key) are replaced in it.
        std::string extraConfig;
    };

    explicit CApacheServer(Options options);
    // Stops the server; the temporary folder goes with it.
    ~CApacheServer();
    CApacheServer(const CApacheServer&) = delete;
    CApacheServer& operator=(const CApacheServer&) = delete;

    // What this machine lacks to run it ("" when nothing): tests skip with it.
    static std::string Missing();

    // Prepares and starts Apache, then waits (bounded) until it takes connections; false with
    // the reason (and the server's error log) in error when it did not start.
    bool Start(std::string* error);
    // SIGTERM to the server's process id, and a bounded wait for its end.
    void Stop();

    uint16_t Port() const { return m_port; }
    // "https://127.0.0.1:<port>", the host setting of a manager using this server.
    std::string Host() const;
    // The certificate authority that signed the server's certificate ([CLOUD] CAFILE).
    std::string CaFile() const { return m_folder.Root() + "/tls/ca.pem"; }
    std::string StorageDir() const { return m_folder.StorageDir(); }
    // Writes a stored file of the code as the server's own user would have.
    void PutFile(const std::string& code, const std::string& name, const std::string& content) const;
    std::string ErrorLog() const;
    std::string AccessLog() const;
    // Apache writes a request's log line after it answered: waits (bounded) until the access
    // log holds the text; false when it did not in time.
    bool WaitForAccessLog(const std::string& part, std::chrono::milliseconds timeout) const;

private:
    Options m_options;
    CServerFolder m_folder{"talvo-apache"};
    uint16_t m_port = 0;
    CChildProcess m_apache;
    bool m_running = false;
};

}  // namespace talvo::testing
