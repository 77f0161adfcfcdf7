/*
 * Runs "php -S" as a child process on the script copied into a CServerFolder, with php's output
 * and errors going to php.log in that folder. Start writes the folder and spawns php with
 * TALVO_SERVER_CONFIG naming config.ini. It then polls the log until php announces its address and
 * takes the port from that line. Stop signals the child and reaps it. m_pid tells whether a child
 * is running, and m_port, which is 0 before the first start, stays set so that later starts ask
 * for the same port.
 */
#include "server/testing/PhpServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// The parent's environment, copied into the child's below.
extern char** environ;

namespace talvo::testing {

namespace {

// The limit on waiting for php's start message; once it passes, Start stops the child and fails.
constexpr auto kStartTimeout = std::chrono::seconds(30);

}  // namespace

CPhpServer::CPhpServer(Options options) : m_options(std::move(options)) {
    // Clients in the same test reach this loopback server directly, never through a proxy.
    ::setenv("no_proxy", "127.0.0.1", 1);
}

// The body runs before m_folder is destroyed, so the child is stopped before its folder is
// removed.
CPhpServer::~CPhpServer() { Stop(); }

std::string CPhpServer::Host() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string CPhpServer::Log() const { return m_folder.Read("php.log"); }

bool CPhpServer::Start() {
    // A second Start while a child runs fails. Each Start calls Write again, which re-copies
    // index.php and rewrites the codes and settings, while storage/ and its files stay in place.
    if (m_pid > 0 || !m_folder.Write(m_options.codes, m_options.maxUploadBytes)) return false;
    const std::string& root = m_folder.Root();

    // php's own limits are set well above the script's, so the script decides.
    std::vector<std::string> args = {"php",
                                     "-d", "upload_max_filesize=64M",
                                     "-d", "post_max_size=64M",
                                     "-d", "display_errors=0",
                                     "-S", "127.0.0.1:" + std::to_string(m_port),
                                     "-t", m_folder.WebRoot(),
                                     m_folder.WebRoot() + "/index.php"};
    // argv points into the strings held by args, so args must outlive the spawn call.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Drops any inherited TALVO_SERVER_CONFIG, so the child sees exactly one, and it names this
    // folder's config.ini.
    std::vector<std::string> envText;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("TALVO_SERVER_CONFIG=", 0) != 0) envText.emplace_back(*entry);
    envText.push_back("TALVO_SERVER_CONFIG=" + m_folder.ConfigFile());
    std::vector<char*> envp;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // O_TRUNC empties php.log on each start, so the polling below finds only this run's start
    // message.
    std::string logPath = root + "/php.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr is a copy of stdout, so php's start message lands in the log whichever stream php
    // uses.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    int spawned = posix_spawnp(&m_pid, "php", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // Reset so that Stop and a later Start treat the server as not running.
        m_pid = -1;
        return false;
    }

    // php reports "Development Server (http://127.0.0.1:<port>) started".
    const std::string started = "Development Server (http://127.0.0.1:";
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string log = Log();
        std::size_t at = log.find(started);
        if (at != std::string::npos && log.find(") started", at) != std::string::npos) {
            m_port = static_cast<uint16_t>(std::atoi(log.c_str() + at + started.size()));
            return m_port != 0;
        }
        int status = 0;
        // If php exits before it reports, for example because it cannot bind, waitpid reaps it and
        // Start fails without waiting out the time-out.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

// The blocking waitpid reaps the child, so no zombie is left. m_port is kept so that the next
// Start asks for the same port.
void CPhpServer::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

}  // namespace talvo::testing
