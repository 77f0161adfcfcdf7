#pragma once
// One download of the shared server: a worker thread reads the file block by block into a
// temporary file beside the target and renames it when the whole file has arrived.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "manager/shared/CurlEasy.h"
#include "manager/shared/InetExchange.h"
#include "manager/shared/InetFileMessage.h"

namespace talvo {

class CInetDownload {
public:
    // tempFd is an open, empty file at tempPath in the folder of finalPath; the download
    // owns it from now on and removes tempPath unless it becomes finalPath.
    CInetDownload(std::string url, std::string tempPath, int tempFd, std::string finalPath, InetFileNotify notify,
                  const InetTimeouts& timeouts, const std::string& caFile);
    // Cancels and waits for the worker.
    ~CInetDownload();
    CInetDownload(const CInetDownload&) = delete;
    CInetDownload& operator=(const CInetDownload&) = delete;

    // Starts the worker and waits until the server has answered: true when it sends the
    // file (HTTP 2xx), false when the exchange failed or the server refused.
    bool Open();
    // After Open() returned false: the server's answer, or why there was none.
    const InetExchange& OpenFailure() const { return m_exchange; }
    // Holds (false) or lets go (true) the worker before its next block.
    void SetGate(bool open);
    // Stops the worker and waits for it; notices it posted but not yet delivered are dropped.
    // Call on the dispatcher's thread.
    void Cancel();
    bool Running() const;

private:
    enum class OpenState { Pending, Opened, Failed };
    // Delivery of notices outlives the download object: posted calls hold it and check
    // that the download was not cancelled before calling the handler.
    struct Delivery {
        InetFileNotify notify;
        std::atomic<bool> live{true};
    };

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    size_t WriteBlock(const char* data, size_t length);
    bool WaitForGate();
    void Run();
    bool Transfer();
    bool StoreFile();
    void SetOpenState(OpenState state);
    void Notify(unsigned wParam, uint32_t lParam);

    std::string m_url;
    std::string m_tempPath;
    int m_tempFd;
    std::string m_finalPath;
    std::shared_ptr<Delivery> m_delivery;
    CurlEasyPtr m_curl;
    CURLM* m_multi = nullptr;  // guarded by m_lock while the worker runs
    uint64_t m_written = 0;
    InetExchange m_exchange;  // written by the worker before it reports the open state
    bool m_writeFailed = false;
    bool m_tooLarge = false;  // the file grew past what a project file can be

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_gateOpen = true;
    bool m_cancelled = false;
    bool m_running = false;
    OpenState m_openState = OpenState::Pending;
    std::thread m_worker;
};

}  // namespace talvo
