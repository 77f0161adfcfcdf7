/*
 * Speaks the shared server's protocol on top of CInetFile. ConnectServer stores host and access
 * code, and list, check, delete, upload and fetch run only after it succeeded; each builds its
 * URL, posts or gets it, and maps the text reply or HTTP status to an InetStatus. After every
 * exchange NoteExchange copies CInetFile's account into m_lastExchange with the access code masked
 * and counts the attempted exchanges. DownloadFile does not check m_connected.
 */
#include "manager/shared/InetServ.h"

#include "common/StartupUtils.h"
#include "common/Utf.h"
#include "manager/shared/InetUrl.h"

namespace talvo {

namespace {

// The first forty characters of a reply for a message, without control characters.
std::string PrintableStart(const std::string& text) {
    std::string out;
    for (char c : text) {
        // 160 bytes hold 40 characters of up to four UTF-8 bytes each.
        if (out.size() >= 160) break;
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
    // The byte limit may have cut a character; decoding mends that before the cut.
    return CutToUtf16Units(Utf16ToUtf8(Utf8ToUtf16(out)), 40);
}

}  // namespace

CInetServ::CInetServ(const InetTimeouts& timeouts) : m_file(timeouts) {}

int CInetServ::ConnectServer(const std::string& host, const std::string& code) {
    // Cleared first, so a failed or skipped connect leaves the object disconnected.
    m_connected = false;
    m_host = host;
    m_code = code;
    // Without host or code no request is sent and m_lastExchange is left as it was.
    if (host.empty() || code.empty()) return 0;
    int status = kInetBadReply;
    Request("connect", IndexUrl(m_host, m_code), status);
    m_connected = status == kInetOk;
    return m_connected ? 1 : 0;
}

int CInetServ::ListFiles(std::vector<std::string>& items) {
    if (!m_connected) return kInetNotConnected;
    int status = kInetBadReply;
    InetReply reply = Request("list", ListUrl(IndexUrl(m_host, m_code)), status);
    if (status != kInetOk) return status;
    // One more item than the limit is asked for, so an overlong list is noticed without splitting
    // the rest of the body.
    std::vector<std::string> listed = ReplyItems(reply, kMaxListedFiles + 1);
    if (listed.size() > kMaxListedFiles) {
        // No folder of projects is this large: a server that says so is not believed, and
        // its list would only fill memory and the dialog.
        m_lastExchange.failure = "the server lists more than " + std::to_string(kMaxListedFiles) + " files";
        Trace("CInetServ list: %s\n", m_lastExchange.failure.c_str());
        return kInetBadReply;
    }
    items = std::move(listed);
    return status;
}

int CInetServ::CheckFile(const std::string& name, std::string& stamp) {
    if (!m_connected) return kInetNotConnected;
    std::string fileName = ServerFileName(name);
    if (fileName.empty()) return kInetNoFileName;
    int status = kInetBadReply;
    InetReply reply = Request("check", CheckUrl(IndexUrl(m_host, m_code), fileName), status);
    // stamp is written only on success.
    if (status == kInetOk) stamp = ReplyStamp(reply);
    return status;
}

int CInetServ::RemoveFile(const std::string& name) {
    if (!m_connected) return kInetNotConnected;
    std::string fileName = ServerFileName(name);
    if (fileName.empty()) return kInetNoFileName;
    int status = kInetBadReply;
    Request("delete", DeleteUrl(IndexUrl(m_host, m_code), fileName), status);
    return status;
}

int CInetServ::UploadFile(const std::string& path, std::string& stamp) {
    if (!m_connected) return kInetNotConnected;
    std::string url = IndexUrl(m_host, m_code);
    return UploadReply(url, m_file.PostFile(url, path), stamp);
}

int CInetServ::UploadContent(const std::string& fileName, const std::string& content, std::string& stamp) {
    if (!m_connected) return kInetNotConnected;
    std::string url = IndexUrl(m_host, m_code);
    return UploadReply(url, m_file.PostFileContent(url, fileName, content), stamp);
}

int CInetServ::UploadReply(const std::string& url, const std::string& text, std::string& stamp) {
    NoteExchange("upload", url);
    InetReply reply = SplitReply(ReplyText(text));
    int status = ReplyStatus(reply);
    // A body over the web server's limit is refused before the script sees it.
    if (m_lastExchange.httpStatus == 413) status = kInetRefused;
    Trace("CInetServ upload %s -> %d\n", MaskAccessCode(url, m_code).c_str(), status);
    if (status == kInetOk) stamp = ReplyStamp(reply);
    return status;
}

int CInetServ::DownloadFile(const std::string& name, const std::string& folder, InetFileNotify notify) {
    std::string fileName = ServerFileName(name);
    // An unusable name returns 0 before any request, and m_lastExchange is not updated.
    if (fileName.empty()) return 0;
    std::string url = DownloadUrl(m_host, m_code, fileName);
    int started = m_file.StartDownload(url, std::move(notify), folder);
    // Runs after StartDownload, so m_lastExchange holds the open failure or the recorded 200.
    NoteExchange("download", url);
    Trace("CInetServ download %s -> %d\n", MaskAccessCode(url, m_code).c_str(), started);
    // StartDownload's -2 (no host) is folded into 0.
    return started == 1 ? 1 : 0;
}

int CInetServ::FetchFile(const std::string& name, std::string& content) {
    if (!m_connected) return kInetNotConnected;
    std::string fileName = ServerFileName(name);
    if (fileName.empty()) return kInetNoFileName;
    std::string url = DownloadUrl(m_host, m_code, fileName);
    const int http = m_file.GetContent(url, content);
    NoteExchange("fetch", url);
    Trace("CInetServ fetch %s -> HTTP %d\n", MaskAccessCode(url, m_code).c_str(), http);
    // Only 200 counts as success; any other 2xx ends as a bad reply.
    if (http == 200) return kInetOk;
    content.clear();
    // A 4xx is a refusal (a missing file, say); content is cleared so an error page is never
    // handed on as the file.
    return http >= 400 && http < 500 ? kInetRefused : kInetBadReply;
}

void CInetServ::NoteExchange(const char* what, const std::string& url) {
    m_lastExchange = m_file.LastExchange();
    // Failures found locally before any request (an unreadable file, an unsendable name) are not
    // counted.
    if (m_lastExchange.attempted) ++m_exchanges;
    // The failure text may hold a redirect's URL, which can carry the access code.
    m_lastExchange.failure = MaskAccessCode(m_lastExchange.failure, m_code);
    if (!m_lastExchange.failure.empty())
        Trace("CInetServ %s %s: %s\n", what, MaskAccessCode(url, m_code).c_str(), m_lastExchange.failure.c_str());
}

InetReply CInetServ::Request(const char* what, const std::string& url, int& status) {
    InetReply reply = SplitReply(ReplyText(m_file.PostRequest(url)));
    NoteExchange(what, url);
    status = ReplyStatus(reply);
    // Something answered, but not as the shared server does (a web page, noise): the
    // operator hears that, not a refusal.
    if (status == kInetBadReply && m_lastExchange.answered && m_lastExchange.failure.empty())
        m_lastExchange.failure = MaskAccessCode(
            "the reply is not the shared server's (it begins \"" + PrintableStart(reply.statusLine) + "\")", m_code);
    Trace("CInetServ %s %s -> %d\n", what, MaskAccessCode(url, m_code).c_str(), status);
    return reply;
}

}  // namespace talvo
