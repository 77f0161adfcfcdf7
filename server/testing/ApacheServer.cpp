/*
 * Runs a throwaway Apache HTTPS server on a loopback port for tests, driven by a shell script.
 * Start writes the temporary folder, has the script prepare a configuration for a freshly chosen
 * port, launches the script's run mode as a child process and waits until the port takes
 * connections, retrying with a new port up to three times. PutFile places files in the served
 * storage folder, and the log readers and WaitForAccessLog show what the server recorded. Host is
 * meaningful only after a successful Start. Stop, also run by the destructor, ends the child only
 * when Start succeeded.
 */
#include "server/testing/ApacheServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace talvo::testing {

namespace {

// Applies to each start attempt separately.
constexpr auto kStartTimeout = std::chrono::seconds(30);

// The output of a command run through the shell (the script's arguments are our own paths).
int RunCommand(const std::string& command, std::string& output) {
    // stderr is merged into the captured output. The result is pclose's wait status, which is 0
    // when the command exits 0, or -1 when popen fails.
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    return ::pclose(pipe);
}

// A port nobody listens on at the moment.
uint16_t FreeLoopbackPort() {
    // Binding to port 0 lets the kernel choose a port, and getsockname reads which one. The socket
    // is closed before returning, so the port is only known to be free at this moment. Returns 0
    // on any failure.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A successful connect means something is listening; the connection is closed at once.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// Single quotes keep paths that contain spaces together as one shell argument.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

CApacheServer::CApacheServer(Options options) : m_options(std::move(options)) {
    // Clients in the same test reach this loopback server directly, never through a proxy.
    ::setenv("no_proxy", "127.0.0.1", 1);
}

CApacheServer::~CApacheServer() { Stop(); }

std::string CApacheServer::Missing() {
    std::string output;
    // An empty string means the script's missing check exited 0; otherwise its output, or a fixed
    // text when it printed nothing.
    if (RunCommand("bash " + Quoted(TALVO_APACHE_SCRIPT) + " missing", output) == 0) return std::string();
    return output.empty() ? "apache-https.sh missing failed" : output;
}

// Uses the port of the last start attempt.
std::string CApacheServer::Host() const { return "https://127.0.0.1:" + std::to_string(m_port); }

std::string CApacheServer::ErrorLog() const { return m_folder.Read("logs/error.log"); }

std::string CApacheServer::AccessLog() const { return m_folder.Read("logs/access.log"); }

bool CApacheServer::WaitForAccessLog(const std::string& part, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Re-reads the whole access log every 20 ms; with a zero timeout the log is still checked
    // once.
    while (AccessLog().find(part) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void CApacheServer::PutFile(const std::string& code, const std::string& name, const std::string& content) const {
    const std::string folder = StorageDir() + "/" + code;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
    // Run as root, the server runs as "nobody", which must be able to replace and delete it.
    if (::geteuid() == 0) {
        if (const passwd* user = ::getpwnam("nobody")) {
            (void)::chown(folder.c_str(), user->pw_uid, user->pw_gid);
            (void)::chown((folder + "/" + name).c_str(), user->pw_uid, user->pw_gid);
        }
    }
}

bool CApacheServer::Start(std::string* error) {
    // The failure text always carries Apache's error log, so a configuration problem shows
    // Apache's own reason.
    auto fail = [&](const std::string& why) {
        if (error) *error = why + "\n" + ErrorLog();
        return false;
    };
    // A second Start while the server is running changes nothing and reports success.
    if (m_running) return true;
    if (!m_folder.Write(m_options.codes, m_options.maxUploadBytes)) return fail("no temporary folder");
    const std::string& root = m_folder.Root();
    std::string extra;
    // The extra configuration file is written only when given, and its path is passed to the
    // script as an optional last argument.
    if (!m_options.extraConfig.empty()) {
        extra = root + "/extra.conf";
        m_folder.WriteFile("extra.conf", m_options.extraConfig);
    }
    // Another program may take the port between choosing and binding: then a new one is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreeLoopbackPort();
        if (m_port == 0) return fail("no free loopback port");
        std::string output;
        const std::string prepare = "bash " + Quoted(TALVO_APACHE_SCRIPT) + " prepare " + Quoted(root) + " " +
                                    std::to_string(m_port) + " " + Quoted(TALVO_APACHE_SITE) + " " +
                                    Quoted(m_folder.WebRoot()) + " " + Quoted(m_folder.ConfigFile()) +
                                    (extra.empty() ? std::string() : " " + Quoted(extra));
        // The configuration is prepared again on every attempt, because it names the newly chosen
        // port.
        if (RunCommand(prepare, output) != 0) return fail("apache-https.sh prepare failed: " + output);
        std::string spawnError;
        if (!m_apache.Start("/bin/bash", {TALVO_APACHE_SCRIPT, "run", root}, &spawnError))
            return fail("apache did not start: " + spawnError);
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts(m_port)) {
                m_running = true;
                return true;
            }
            // Waiting 50 ms on the child also paces the connection attempts.
            m_apache.Wait(std::chrono::milliseconds(50));
            if (m_apache.GetPid() <= 0) break;  // it ended: the port was taken, or its configuration failed
        }
        // The child is stopped before the next attempt picks another port.
        m_apache.Stop();
    }
    return fail("apache did not take connections on 127.0.0.1");
}

void CApacheServer::Stop() {
    // Guarded by m_running, so destroying a server whose Start failed does not stop the child a
    // second time.
    if (!m_running) return;
    m_running = false;
    m_apache.Stop();
}

}  // namespace talvo::testing
