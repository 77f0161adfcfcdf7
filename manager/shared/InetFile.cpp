/*
 * Runs the shared server's HTTP traffic through libcurl. POST exchanges and GETs run on the
 * caller's thread on one easy handle that is kept between calls, while a download is handed to a
 * CInetDownload that owns its worker thread and temporary file. Every call first resets
 * m_lastExchange and then fills it, either with a reason found locally (unusable address,
 * unreadable file, abort) or with DescribeTransfer's account of the transfer, so callers read the
 * outcome there. m_aborted is set from any thread; it is checked before each request and, through
 * the progress callback, during one.
 */
#include "manager/shared/InetFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/FileRead.h"
#include "common/StartupUtils.h"
#include "manager/shared/InetMultipart.h"
#include "manager/shared/InetUrl.h"

namespace talvo {

namespace {

// A reply longer than this is not one of the server's short texts.
constexpr std::size_t kMaxReplyBytes = 16u << 20;

// Write callback of every reply. It collects bytes until the total would pass 16 MiB; returning 0
// (fewer bytes than handed over) makes libcurl end the transfer with a write error. Example: with
// 16 MiB minus 10 bytes stored, a 20-byte block is refused whole, not cut to fit.
size_t AppendReply(char* data, size_t size, size_t count, void* sinkPointer) {
    auto* sink = static_cast<CInetFile::ReplySink*>(sinkPointer);
    size_t length = size * count;
    if (sink->text.size() + length > kMaxReplyBytes) {
        sink->overflow = true;
        return 0;
    }
    sink->text.append(data, length);
    return length;
}

// The download's local name: the URL's last path segment, decoded; never a name that
// could leave the folder.
std::string DownloadFileName(const std::string& url) {
    // Without any slash, rfind gives npos and npos + 1 wraps to 0, so the whole URL is taken. The
    // checks run after decoding, so a slash or NUL that only appears once the name is decoded is
    // caught too.
    std::string name = PercentDecode(url.substr(url.rfind('/') + 1));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::string();
    return name;
}

// The host setting gave no URL a request could go to: the server is out of reach as surely as
// a dead one.
InetExchange UnusableAddress() {
    // attempted is set so the attempt counts as an exchange; answered stays false and the status
    // 0, so ServerAnswers reports no answer.
    InetExchange exchange;
    exchange.attempted = true;
    exchange.failure = "the shared server's address is neither a host name nor https://name";
    return exchange;
}

// Progress callback of the request exchanges: a non-zero answer ends the transfer.
int AbortIfAsked(void* aborted, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // libcurl calls this during the transfer; a non-zero return aborts it, so AbortRequests from
    // another thread ends a running exchange.
    return static_cast<std::atomic<bool>*>(aborted)->load() ? 1 : 0;
}

}  // namespace

CInetFile::CInetFile(const InetTimeouts& timeouts) : m_timeouts(timeouts) {}

// The download's worker is stopped and joined before the other members are destroyed.
CInetFile::~CInetFile() { CancelDownload(); }

std::string CInetFile::PostRequest(const std::string& url) { return Exchange(url, InetClosingBody()); }

std::string CInetFile::PostFile(const std::string& url, const std::string& path) {
    std::string content;
    // attempted stays false here, so nothing went out and no exchange is counted; only the reason
    // is set.
    if (!ReadRegularFile(path, content)) {
        m_lastExchange = InetExchange();
        m_lastExchange.failure = "the local file cannot be read";
        return std::string();
    }
    return PostFileContent(url, LocalFileName(path), content);
}

std::string CInetFile::PostFileContent(const std::string& url, const std::string& fileName,
                                       const std::string& content) {
    std::string head = InetUploadHead(fileName);
    if (head.empty()) {
        m_lastExchange = InetExchange();
        m_lastExchange.failure = "the file name cannot be sent";
        return std::string();
    }
    // The upload body is the part header, the raw file bytes, then the closing delimiter.
    return Exchange(url, head + content + InetClosingBody());
}

void CInetFile::SetCaFile(const std::string& caFile) {
    if (caFile == m_caFile) return;
    m_caFile = caFile;
    // For an unchanged file the handle and its live connection are kept.
    m_post.reset();  // the next exchange makes a handle (and a connection) that uses it
}

void CInetFile::SetReplyOptions(CURL* curl, ReplySink& sink) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeouts.connect.count()));
    // Clamped to at least 1, so a zero or negative idle setting still yields a positive low-speed
    // time.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(m_timeouts.idle.count())));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeouts.request.count()));
    // Progress reporting must be on, or libcurl never calls AbortIfAsked.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortIfAsked);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_aborted);
}

int CInetFile::GetContent(const std::string& url, std::string& content) {
    content.clear();
    m_lastExchange = InetExchange();
    // Credentials are stripped before the URL reaches libcurl; a URL without a host is reported as
    // an unusable address.
    std::string target = UrlHost(url).empty() ? std::string() : UrlWithoutCredentials(url);
    if (target.empty()) {
        m_lastExchange = UnusableAddress();
        return 0;
    }
    if (m_aborted) {
        m_lastExchange.failure = "the program is ending";
        return 0;
    }
    // The handle is made on first use and again after SetCaFile dropped it.
    if (!m_post) m_post = NewCurlEasy(m_timeouts, m_caFile);
    if (!m_post) {
        m_lastExchange.failure = "no HTTP client";
        return 0;
    }
    CURL* curl = m_post.get();
    ReplySink sink;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    // The handle is shared with Exchange, so it is switched back from POST and stripped of the
    // POST headers.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    SetReplyOptions(curl, sink);
    // Starts empty, so when libcurl writes no message DescribeExchange falls back to
    // curl_easy_strerror.
    char errorBuffer[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    CURLcode result = curl_easy_perform(curl);
    // Status and redirect are read from the handle before its options are cleared.
    m_lastExchange = DescribeTransfer(curl, result, errorBuffer);
    // The options point at this call's locals; none may outlive it.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (result != CURLE_OK) return 0;
    if (sink.overflow) {
        m_lastExchange.failure = "the file is larger than any project";
        return 0;
    }
    content = std::move(sink.text);
    // Any completed status is returned, a 404 included, and content then holds the page the server
    // sent; the caller decides what the status means.
    return static_cast<int>(m_lastExchange.httpStatus);
}

std::string CInetFile::Exchange(const std::string& url, const std::string& body) {
    m_lastExchange = InetExchange();
    std::string target = UrlHost(url).empty() ? std::string() : UrlWithoutCredentials(url);
    if (target.empty()) {
        m_lastExchange = UnusableAddress();
        return std::string();
    }
    if (m_aborted) {
        m_lastExchange.failure = "the program is ending";
        return std::string();
    }
    if (!m_post) m_post = NewCurlEasy(m_timeouts, m_caFile);
    if (!m_post) {
        m_lastExchange.failure = "no HTTP client";
        return std::string();
    }
    CURL* curl = m_post.get();
    // The Expect header depends on the body size, see InetPostHeaders.
    CurlSlistPtr headers = MakeHeaderList(InetPostHeaders(body.size()));
    ReplySink sink;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so body must stay alive until curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // An explicit size keeps binary file bytes with NULs from being cut short.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    SetReplyOptions(curl, sink);
    char errorBuffer[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    CURLcode result = curl_easy_perform(curl);
    m_lastExchange = DescribeTransfer(curl, result, errorBuffer);
    const long httpStatus = m_lastExchange.httpStatus;
    // The options point at this call's locals; none may outlive it.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (sink.overflow) {
        m_lastExchange.failure = "the server's reply is too long";
        return std::string();
    }
    // A redirect's page is never taken for the script's reply.
    if (httpStatus >= 300 && httpStatus < 400) return std::string();
    // The result is not checked here: a 4xx page or the part of a reply that arrived before a
    // network failure is returned, and the caller reads its status line.
    return sink.text;
}

int CInetFile::StartDownload(const std::string& url, InetFileNotify notify, const std::string& folder) {
    // Only one download exists at a time; the old one is stopped before anything of the new one is
    // made.
    CancelDownload();
    m_lastFileError.clear();
    m_lastExchange = InetExchange();
    if (UrlHost(url).empty()) {
        m_lastExchange = UnusableAddress();
        return -2;
    }
    std::string target = UrlWithoutCredentials(url);
    std::string name = DownloadFileName(url);
    // An unusable name returns 0 without a file error and with m_lastExchange left unattempted.
    if (target.empty() || name.empty()) return 0;
    if (!CreateDirectoryPath(folder)) {
        m_lastFileError = "cannot create the folder " + folder;
        return 0;
    }
    // The temporary file sits in the target folder so that it can be renamed to the final name;
    // mkstemp replaces the six X's in place.
    std::string tempPath = folder + "/.download-XXXXXX";
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        m_lastFileError = std::string("cannot create a file in ") + folder + ": " + std::strerror(errno);
        return 0;
    }
    // The file descriptor now belongs to the download.
    auto download = std::make_unique<CInetDownload>(target, tempPath, fd, folder + "/" + name, std::move(notify),
                                                    m_timeouts, m_caFile);
    // Open blocks until the server has answered; on failure the download is destroyed at return,
    // which stops its worker and removes the temporary file.
    if (!download->Open()) {
        m_lastExchange = download->OpenFailure();
        return 0;
    }
    // Success is recorded as a plain 200 answer; the exact 2xx status is not carried over.
    m_lastExchange = InetExchange{true, true, 200, std::string()};
    m_download = std::move(download);
    return 1;
}

void CInetFile::CancelDownload() {
    if (!m_download) return;
    // Cancel runs before reset so the worker is joined and its undelivered notices dropped on this
    // thread.
    m_download->Cancel();
    m_download.reset();
}

void CInetFile::SetGate(bool open) {
    if (m_download) m_download->SetGate(open);
}

// A finished download is kept until the next start or cancel, so Running() tells whether it still
// works.
bool CInetFile::IsDownloading() const { return m_download && m_download->Running(); }

}  // namespace talvo
