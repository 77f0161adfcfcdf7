/*
 * Test helpers that reach outside the process. promtool and gzip are run through popen on a
 * temporary file made by mkstemp. HttpRequest opens a raw loopback socket, sends one HTTP/1.0
 * request and splits the reply into status, headers and body. FreeTcpPort binds port 0 to learn a
 * free port, and BasicAuthorization builds the header value with libsodium's base64. On failure
 * each helper returns a neutral value (a result with ran false, status 0, nullopt or port 0) and
 * never throws.
 */
#include "MetricsTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace metricstest {

CheckResult PromtoolCheckMetrics(const std::string& text) {
    CheckResult result;
    // The shell's command -v fails when promtool is not on PATH. ran then stays false, and the
    // caller can skip the check.
    if (std::system("command -v promtool >/dev/null 2>&1") != 0) return result;
    // mkstemp replaces the XXXXXX with a unique name and creates the file. Only the name is
    // needed, because the shell reads the file by redirection.
    char path[] = "/tmp/talvo-metrics-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return result;
    close(fd);
    { std::ofstream(path, std::ios::binary) << text; }
    // 2>&1 sends promtool's complaints to output along with its normal text.
    const std::string command = std::string("promtool check metrics < ") + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    unlink(path);
    result.ran = true;
    // The status is -1 when promtool did not exit normally, for example when a signal killed it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

HttpReply HttpRequest(int port, const std::string& method, const std::string& path, const std::string& authorization,
                      const std::string& extraHeaders) {
    HttpReply reply;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return reply;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        close(fd);
        return reply;
    }
    // HTTP/1.0: the answer comes whole, never in chunks, and ends with the connection.
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
    request += extraHeaders + "\r\n";
    // MSG_NOSIGNAL turns a peer that has closed into an error return instead of SIGPIPE. A partial
    // send counts as failure.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return reply;
    }
    std::string all;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break; // ten seconds without a byte: give up
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        // recv returns 0 when the server closes the connection, which under HTTP/1.0 marks the end
        // of the reply.
        if (got <= 0) break;
        all.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    const size_t end = all.find("\r\n\r\n");
    // The reply needs the "HTTP/1." prefix, at least 9 bytes and a blank line ending the headers.
    // Otherwise status stays 0.
    if (all.compare(0, 7, "HTTP/1.") != 0 || all.size() < 9 || end == std::string::npos) return reply;
    // Index 9 is just past "HTTP/1.x ". For "HTTP/1.0 200 OK", atoi reads "200 OK" and stops at
    // the space, giving 200.
    reply.status = std::atoi(all.c_str() + 9);
    // headers stops before the blank line, and body is everything after its four bytes.
    reply.headers = all.substr(0, end);
    reply.body = all.substr(end + 4);
    return reply;
}

std::optional<std::string> GunzipWithTool(const std::string& data) {
    char path[] = "/tmp/talvo-gzip-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    close(fd);
    { std::ofstream(path, std::ios::binary) << data; }
    // gzip's stderr is discarded. Its exit status alone decides, through pclose, whether the data
    // was accepted.
    FILE* pipe = popen((std::string("gzip -dc < ") + path + " 2>/dev/null").c_str(), "r");
    std::string out;
    if (pipe) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
    }
    // -1 stands for a failed popen, so that case also yields nullopt.
    const int status = pipe ? pclose(pipe) : -1;
    unlink(path);
    if (status != 0) return std::nullopt;
    return out;
}

// sin_port is zero from the value-initialisation, so bind takes any free port and getsockname
// reads it back. The socket is closed before returning, which frees the port again. Returns 0 when
// any step fails.
int FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(at);
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
        port = ntohs(at.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

std::string BasicAuthorization(const std::string& user, const std::string& password) {
    const std::string plain = user + ":" + password;
    // ENCODED_LEN counts the terminating zero that sodium_bin2base64 writes, so
    // std::string(encoded.data()) stops exactly at the encoding. For user "a" and password "b",
    // "a:b" encodes to "YTpi".
    std::vector<char> encoded(sodium_base64_ENCODED_LEN(plain.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(plain.data()),
                      plain.size(), sodium_base64_VARIANT_ORIGINAL);
    return "Basic " + std::string(encoded.data());
}

} // namespace metricstest
