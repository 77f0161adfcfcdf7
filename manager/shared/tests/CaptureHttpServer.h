#pragma once
// A loopback HTTP listener for tests: records the raw bytes of every request and answers
// each with a fixed reply (whole, or in two parts the test releases), or never answers at all.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvo::testing {

class CCaptureHttpServer {
public:
    enum class Mode {
        Answer,       // read the request, send the reply, close
        NeverAccept,  // the kernel completes connects, nobody reads or answers
    };

    explicit CCaptureHttpServer(std::string reply, Mode mode = Mode::Answer);
    ~CCaptureHttpServer();
    CCaptureHttpServer(const CCaptureHttpServer&) = delete;
    CCaptureHttpServer& operator=(const CCaptureHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Requests() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void SetReply(std::string reply);
    // Sends only the first `at` bytes of each reply until ReleaseRest() is called.
    void HoldReplyAfter(std::size_t at);
    void ReleaseRest();
    // Waits this long after reading each request before answering (a slow server).
    void SetReplyDelay(std::chrono::milliseconds delay);
    // Sends the reply one byte at a time with this pause after each (a server that drips);
    // zero: all at once.
    void SetBytePause(std::chrono::milliseconds pause);
    // After the reply, sends this many filler bytes, made as they go out, so that a reply of
    // any size costs the server no memory; sending stops when the client hangs up.
    void SetFillerAfterReply(uint64_t bytes, char fill = 'x');
    // The filler bytes sent so far, over all connections.
    uint64_t FillerSent() const;

    // "HTTP/1.1 200 OK" with the body and its length, closing the connection.
    static std::string OkReply(const std::string& body);

private:
    void Serve();
    void ServeOne(int client);
    bool ReadRequest(int client, std::string& request);
    // False when the client hung up (or the server is stopping, for a paced reply).
    bool SendReply(int client, const char* data, std::size_t length);
    bool SendFiller(int client, uint64_t bytes, char fill);
    static bool SendAll(int client, const char* data, std::size_t length);

    Mode m_mode;
    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_arrived;
    std::string m_reply;
    std::vector<std::string> m_requests;
    std::size_t m_holdAt = std::string::npos;
    bool m_released = false;
    std::chrono::milliseconds m_delay{0};
    std::chrono::milliseconds m_bytePause{0};
    uint64_t m_filler = 0;
    char m_fill = 'x';
    uint64_t m_fillerSent = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace talvo::testing
