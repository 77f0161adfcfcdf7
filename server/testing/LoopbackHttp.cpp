/*
 * Builds raw HTTP requests in the manager's multipart framing and exchanges them with a loopback
 * server over a plain socket. MultipartPost wraps a body made by UploadBody or ClosingBody, and
 * all three share one boundary. SendRawHttp sends those bytes unchanged, reads until the peer
 * closes or the deadline passes, and then splits the headers from the body.
 */
#include "server/testing/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace talvo::testing {

namespace {

// The one boundary used both in the Content-Type header and in every delimiter the body builders
// write, so changing it here changes both together.
const std::string kBoundary = "---------------------------7d13a23b368";

}  // namespace

RawHttpReply SendRawHttp(uint16_t port, const std::string& request, std::chrono::milliseconds timeout) {
    RawHttpReply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // If the socket or the connect fails, the reply stays empty with status 0, which callers read
    // as no status line.
    if (fd < 0) return reply;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return reply;
    }
    // Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a peer that closed
    // early return an error instead of raising SIGPIPE. A failed send stops sending, but whatever
    // reply arrived is still read.
    for (std::size_t sent = 0; sent < request.size();) {
        ssize_t done = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (done <= 0) break;
        sent += static_cast<std::size_t>(done);
    }
    std::string received;
    // One deadline covers the whole read, so each poll waits only for the time left. Reading ends
    // at the deadline, on a poll error or time-out, or when recv returns 0 because the server
    // closed, which the "Connection: close" requests rely on.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // With no blank line, npos makes the headers everything that arrived, and the body stays
    // empty.
    std::size_t end = received.find("\r\n\r\n");
    reply.headers = received.substr(0, end);
    if (end != std::string::npos) reply.body = received.substr(end + 4);
    // The code starts at offset 9 of the status line: "HTTP/1.1 404 Not Found" gives atoi("404 Not
    // Found") = 404. Shorter replies and replies that are not HTTP keep status 0.
    if (received.rfind("HTTP/", 0) == 0 && received.size() > 12) reply.status = std::atoi(received.c_str() + 9);
    return reply;
}

std::string MultipartPost(const std::string& pathAndQuery, uint16_t port, const std::string& body) {
    // Content-Length is the body's byte count, so the body must be complete when it is passed in.
    return "POST " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ClosingBody() { return "\r\n--" + kBoundary + "--\r\n"; }

// The file name goes into the part header unescaped, so quotes, slashes and raw bytes reach the
// server exactly as given. The part ends with ClosingBody, so the body holds only this one part.
std::string UploadBody(const std::string& fileName, const std::string& content) {
    return "\r\n--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + ClosingBody();
}

}  // namespace talvo::testing
