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
    std::string name = PercentDecode(url.substr(url.rfind('/') + 1));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::string();
    return name;
}

// Progress callback of the request exchanges: a non-zero answer ends the transfer.
int AbortIfAsked(void* aborted, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(aborted)->load() ? 1 : 0;
}

}  // namespace

CInetFile::CInetFile(const InetTimeouts& timeouts) : m_timeouts(timeouts) {}

CInetFile::~CInetFile() { CancelDownload(); }

std::string CInetFile::PostRequest(const std::string& url) { return Exchange(url, InetClosingBody()); }

std::string CInetFile::PostFile(const std::string& url, const std::string& path) {
    std::string content;
    if (!ReadRegularFile(path, content)) return std::string();
    return PostFileContent(url, LocalFileName(path), content);
}

std::string CInetFile::PostFileContent(const std::string& url, const std::string& fileName,
                                       const std::string& content) {
    std::string head = InetUploadHead(fileName);
    if (head.empty()) return std::string();
    return Exchange(url, head + content + InetClosingBody());
}

void CInetFile::SetReplyOptions(CURL* curl, ReplySink& sink) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeouts.connect.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(m_timeouts.idle.count())));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeouts.request.count()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortIfAsked);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_aborted);
}

int CInetFile::GetContent(const std::string& url, std::string& content) {
    content.clear();
    std::string target = UrlHost(url).empty() ? std::string() : UrlWithoutCredentials(url);
    if (target.empty() || m_aborted) return 0;
    if (!m_post) m_post = NewCurlEasy(m_timeouts);
    if (!m_post) return 0;
    CURL* curl = m_post.get();
    ReplySink sink;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    SetReplyOptions(curl, sink);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        Trace("CInetFile: download failed: %s\n", curl_easy_strerror(result));
        return 0;
    }
    if (sink.overflow) return 0;
    content = std::move(sink.text);
    return static_cast<int>(status);
}

std::string CInetFile::Exchange(const std::string& url, const std::string& body) {
    std::string target = UrlHost(url).empty() ? std::string() : UrlWithoutCredentials(url);
    if (target.empty() || m_aborted) return std::string();
    if (!m_post) m_post = NewCurlEasy(m_timeouts);
    if (!m_post) return std::string();
    CURL* curl = m_post.get();
    CurlSlistPtr headers = MakeHeaderList(InetPostHeaders());
    ReplySink sink;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    SetReplyOptions(curl, sink);
    CURLcode result = curl_easy_perform(curl);
    // The options point at this call's locals; none may outlive it.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (result != CURLE_OK) Trace("CInetFile: request failed: %s\n", curl_easy_strerror(result));
    if (sink.overflow) return std::string();
    return sink.text;
}

int CInetFile::StartDownload(const std::string& url, InetFileNotify notify, const std::string& folder) {
    CancelDownload();
    m_lastFileError.clear();
    if (UrlHost(url).empty()) return -2;
    std::string target = UrlWithoutCredentials(url);
    std::string name = DownloadFileName(url);
    if (target.empty() || name.empty()) return 0;
    if (!CreateDirectoryPath(folder)) {
        m_lastFileError = "cannot create the folder " + folder;
        return 0;
    }
    std::string tempPath = folder + "/.download-XXXXXX";
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        m_lastFileError = std::string("cannot create a file in ") + folder + ": " + std::strerror(errno);
        return 0;
    }
    auto download =
        std::make_unique<CInetDownload>(target, tempPath, fd, folder + "/" + name, std::move(notify), m_timeouts);
    if (!download->Open()) return 0;
    m_download = std::move(download);
    return 1;
}

void CInetFile::CancelDownload() {
    if (!m_download) return;
    m_download->Cancel();
    m_download.reset();
}

void CInetFile::SetGate(bool open) {
    if (m_download) m_download->SetGate(open);
}

bool CInetFile::IsDownloading() const { return m_download && m_download->Running(); }

}  // namespace talvo
