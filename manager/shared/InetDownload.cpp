/*
 * Downloads one URL into an already-open temporary file on a worker thread. On success it flushes
 * the file and renames it to the final path; otherwise it unlinks the temporary file. Open starts
 * the worker and waits until OnHeader (a 2xx header block) or Run decides the open state. SetGate
 * pauses and resumes writing, and Cancel wakes the multi poll and joins the worker. m_lock and
 * m_changed guard the flags the threads share. Progress, completion and failure are posted through
 * a shared Delivery whose live flag silences handlers once Cancel has run.
 */
#include "manager/shared/InetDownload.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "manager/model/ProjectReader.h"

namespace talvo {

namespace {

constexpr long kBlockBytes = 4096;
// The download is a project file: anything larger is refused before it fills the disk.
constexpr uint64_t kMaxDownloadBytes = kMaxProjectFileSize;
// A download slower than this on average over the idle time-out is given up: a server that
// drips a byte now and then would otherwise hold the download for ever.
constexpr long kMinBytesPerSecond = 1024;
// The worker yields this long after each block, as the user-interface thread matters more.
constexpr auto kPauseAfterBlock = std::chrono::milliseconds(1);
// Nice value the worker thread lowers itself to.
constexpr int kBelowNormalNice = 5;
// Bounds the wait between cancellation checks, though Cancel also wakes the poll at once.
constexpr int kPollMilliseconds = 1000;

// Retries after EINTR and after partial writes. A write of 0 bytes counts as failure so the loop
// cannot spin.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t done = ::write(fd, data, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

// Delivery is shared so that posted tasks can outlive this object.
CInetDownload::CInetDownload(std::string url, std::string tempPath, int tempFd, std::string finalPath,
                             InetFileNotify notify, const InetTimeouts& timeouts, const std::string& caFile)
    : m_url(std::move(url)),
      m_tempPath(std::move(tempPath)),
      m_tempFd(tempFd),
      m_finalPath(std::move(finalPath)),
      m_delivery(std::make_shared<Delivery>()),
      m_curl(NewCurlEasy(timeouts, caFile)) {
    m_delivery->notify = std::move(notify);
}

// Cancel joins first, so Run has finished. A descriptor still open here means the worker never
// ran, for example when the handle could not be made.
CInetDownload::~CInetDownload() {
    Cancel();
    if (m_tempFd >= 0) {
        // never started: the temporary file is still ours to remove
        ::close(m_tempFd);
        ::unlink(m_tempPath.c_str());
    }
}

// Running reads true from the moment the worker is started.
bool CInetDownload::Open() {
    if (!m_curl) return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = true;
    }
    m_worker = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    // Open returns once the state leaves Pending, which happens after the headers and before the
    // body when the reply is 2xx.
    m_changed.wait(lock, [this] { return m_openState != OpenState::Pending; });
    return m_openState == OpenState::Opened;
}

void CInetDownload::SetGate(bool open) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gateOpen = open;
    }
    m_changed.notify_all();
}

void CInetDownload::Cancel() {
    // Cleared before anything else so that tasks already queued skip the handler.
    m_delivery->live = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled = true;
        // m_multi is read under the lock that Transfer clears it under, so the wakeup never
        // reaches a freed handle.
        if (m_multi) curl_multi_wakeup(m_multi);
    }
    m_changed.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

bool CInetDownload::Running() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running;
}

void CInetDownload::Run() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormalNice);
    // StoreFile runs only after a successful transfer.
    bool stored = Transfer() && StoreFile();
    // StoreFile sets m_tempFd to -1 itself, so this close only runs on the failure paths.
    if (m_tempFd >= 0) ::close(m_tempFd);
    m_tempFd = -1;
    if (!stored) ::unlink(m_tempPath.c_str());

    bool cancelled;
    OpenState state;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        cancelled = m_cancelled;
        state = m_openState;
    }
    // A success that arrives before the headers marked it Opened still sets Opened. If the
    // download fails after Open returned true, it reports failure through the handler. Otherwise
    // it sets Failed so a waiting Open returns false. After a cancel, an Opened state stays and
    // nothing is posted.
    if (stored && !cancelled) {
        SetOpenState(OpenState::Opened);
        Notify(kInetFileComplete, 0);
    } else if (state == OpenState::Opened && !cancelled) {
        Notify(kInetFileFailed, 0);
    } else {
        SetOpenState(OpenState::Failed);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = false;
}

bool CInetDownload::Transfer() {
    CURL* curl = m_curl.get();
    // The request bypasses caches on the way, so a changed file is never served stale.
    CurlSlistPtr headers = MakeHeaderList({"User-Agent: InetFileClass", "Cache-Control: no-cache", "Pragma: no-cache"});
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kBlockBytes);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CInetDownload::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CInetDownload::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Overrides the 1 byte/s set by NewCurlEasy. With a 30-second idle time-out, a transfer
    // averaging under 1024 B/s over 30 seconds is aborted.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kMinBytesPerSecond);
    // libcurl enforces this only when the server states a length; WriteBlock counts the rest.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDownloadBytes));
    char errorBuffer[CURL_ERROR_SIZE] = "";
    // The buffer is local and is unset after the exchange, as the easy handle outlives this call.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    CURLM* multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        if (multi) curl_multi_cleanup(multi);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Published so Cancel can wake curl_multi_poll.
        m_multi = multi;
    }
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    for (;;) {
        // The loop ends on a multi error, on completion, or on cancellation.
        if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0) break;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_cancelled) break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    int left = 0;
    // result stays CURLE_FAILED_INIT when no done message arrived, as after a cancel.
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Cleared before cleanup so Cancel never wakes a freed handle.
        m_multi = nullptr;
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);

    m_exchange = DescribeTransfer(curl, result, errorBuffer);
    if (m_tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        m_exchange.failure = "the server's file is larger than a project file can be (" +
                             std::to_string(kMaxDownloadBytes >> 20) + " MiB)";
    const long code = m_exchange.httpStatus;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    std::lock_guard<std::mutex> lock(m_lock);
    // Success needs libcurl's OK, a 2xx status, no write failure and no cancel.
    return result == CURLE_OK && code >= 200 && code < 300 && !m_writeFailed && !m_cancelled;
}

bool CInetDownload::StoreFile() {
    // Flushes the data before the rename, so the final name does not end up on data that was never
    // written to disk.
    if (::fsync(m_tempFd) != 0) return false;
    int fd = m_tempFd;
    // Set to -1 before closing, so a failed close is never retried on the same descriptor.
    m_tempFd = -1;
    if (::close(fd) != 0) return false;
    return ::rename(m_tempPath.c_str(), m_finalPath.c_str()) == 0;
}

size_t CInetDownload::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* download = static_cast<CInetDownload*>(self);
    size_t length = size * count;
    // A blank line ends each header block, including the block of an interim reply.
    bool endOfHeaders = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (!endOfHeaders) return length;
    long code = 0;
    curl_easy_getinfo(download->m_curl.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return length;  // an interim answer; the real one follows
    // Returning 0 makes libcurl abort the transfer. The state is still Pending, so Run then sets
    // Failed.
    if (code < 200 || code >= 300) return 0;       // an error page is never stored as the file
    // Wakes Open before any body arrives.
    download->SetOpenState(OpenState::Opened);
    return length;
}

size_t CInetDownload::OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<CInetDownload*>(self)->WriteBlock(data, size * count);
}

size_t CInetDownload::WriteBlock(const char* data, size_t length) {
    // Blocks while the gate is closed. Returning 0 aborts the transfer.
    if (!WaitForGate()) return 0;
    // A reply without a length is counted as it arrives.
    if (m_written + length > kMaxDownloadBytes) {
        m_tooLarge = true;
        return 0;
    }
    if (!WriteAll(m_tempFd, data, length)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock because Transfer reads it there.
        m_writeFailed = true;
        return 0;
    }
    m_written += length;
    Notify(kInetFileProgress, static_cast<uint32_t>(m_written));
    std::this_thread::sleep_for(kPauseAfterBlock);
    return length;
}

bool CInetDownload::WaitForGate() {
    std::unique_lock<std::mutex> lock(m_lock);
    // A cancel also releases a closed gate.
    m_changed.wait(lock, [this] { return m_gateOpen || m_cancelled; });
    return !m_cancelled;
}

void CInetDownload::SetOpenState(OpenState state) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the first state set wins; later calls change nothing.
        if (m_openState != OpenState::Pending) return;
        m_openState = state;
    }
    m_changed.notify_all();
}

void CInetDownload::Notify(unsigned wParam, uint32_t lParam) {
    // The captured copy keeps Delivery alive for the posted task. live is checked when the task
    // runs, not when it is posted.
    std::shared_ptr<Delivery> delivery = m_delivery;
    if (!delivery->notify.dispatcher || !delivery->notify.handler) return;
    delivery->notify.dispatcher->post([delivery, wParam, lParam] {
        if (delivery->live) delivery->notify.handler(wParam, lParam);
    });
}

}  // namespace talvo
