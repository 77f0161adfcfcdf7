#pragma once
// HTTP transfers of the shared server: the POST exchanges (on the calling thread) and the
// one download at a time (on a worker thread).
#include <atomic>
#include <memory>
#include <string>

#include "manager/shared/CurlEasy.h"
#include "manager/shared/InetDownload.h"
#include "manager/shared/InetExchange.h"
#include "manager/shared/InetFileMessage.h"
#include "manager/shared/InetTimeouts.h"

namespace talvo {

class CInetFile {
public:
    explicit CInetFile(const InetTimeouts& timeouts = InetTimeouts());
    // Cancels the running download and waits for its worker.
    ~CInetFile();
    CInetFile(const CInetFile&) = delete;
    CInetFile& operator=(const CInetFile&) = delete;

    // POSTs the closing delimiter to the URL; the reply text, or what arrived before a
    // network failure (usually nothing). The HTTP status code is not examined.
    std::string PostRequest(const std::string& url);
    // POSTs the file as the multipart field "upload_file"; empty (nothing sent) when the file
    // cannot be read or its name cannot be carried in the part header.
    std::string PostFile(const std::string& url, const std::string& path);
    // The same for bytes already read, sent under the given file name.
    std::string PostFileContent(const std::string& url, const std::string& fileName, const std::string& content);

    // GETs the URL (one of the server's files) on the calling thread, into content. The HTTP
    // status, or 0 when the exchange failed or the file is larger than any project may be.
    int GetContent(const std::string& url, std::string& content);

    // Starts downloading the URL into the folder, under the URL's last (decoded) path
    // segment. Cancels a running download first. 1 started; 0 the server did not send
    // the file or the local file could not be created (LastFileError() then says why);
    // -2 the URL has no host. Notices go to notify; call on its dispatcher's thread, and
    // keep that dispatcher alive for as long as this object.
    int StartDownload(const std::string& url, InetFileNotify notify, const std::string& folder);
    // Stops the running download (if any); its notices are no longer delivered.
    void CancelDownload();
    // Holds (false) or lets go (true) the download between blocks. A hold longer than the
    // idle time-out ends the transfer as a network failure.
    void SetGate(bool open);
    bool IsDownloading() const;
    // The reason the last download's local file could not be made; empty when it could.
    const std::string& LastFileError() const { return m_lastFileError; }

    // Ends the request exchange that runs on another thread (as a network failure) and every
    // later one; callable from any thread. The program's exit uses it so that it never waits
    // for a dead server's time-out.
    void AbortRequests() { m_aborted = true; }

    void SetTimeouts(const InetTimeouts& timeouts) { m_timeouts = timeouts; }
    const InetTimeouts& Timeouts() const { return m_timeouts; }
    // The certificates HTTPS servers are verified against from the next exchange on; empty:
    // the system's store.
    void SetCaFile(const std::string& caFile);

    // What became of the last POST exchange, or of the last download's start (the server's
    // answer or why there was none). The failure text may hold the URL a redirect named.
    const InetExchange& LastExchange() const { return m_lastExchange; }

    // What a reply brings: its bytes, and whether it outgrew the limit.
    struct ReplySink {
        std::string text;
        bool overflow = false;
    };

private:
    std::string Exchange(const std::string& url, const std::string& body);
    // The reply's sink, the time-outs and the abort check of every exchange.
    void SetReplyOptions(CURL* curl, ReplySink& sink);

    InetTimeouts m_timeouts;
    std::string m_caFile;
    InetExchange m_lastExchange;
    CurlEasyPtr m_post;  // kept between requests so that a live connection is reused
    std::unique_ptr<CInetDownload> m_download;
    std::string m_lastFileError;
    std::atomic<bool> m_aborted{false};
};

}  // namespace talvo
