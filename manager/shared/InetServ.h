#pragma once
// The shared-server client: connects with a host and an access code, then lists, checks,
// deletes, uploads and downloads project files. Each request blocks until its reply has been
// read (bounded by the time-outs), so the program makes them from one thread of its own
// (CSharedRequestQueue); only IsConnected may be read from another thread.
#include <atomic>
#include <string>
#include <vector>

#include "manager/shared/InetFile.h"
#include "manager/shared/InetReply.h"

namespace talvo {

class CInetServ {
public:
    explicit CInetServ(const InetTimeouts& timeouts = InetTimeouts());

    // 1 when the server accepts the code, else 0; an empty host or code sends nothing.
    int ConnectServer(const std::string& host, const std::string& code);
    void Disconnect() { m_connected = false; }
    bool IsConnected() const { return m_connected; }
    const std::string& Host() const { return m_host; }

    // A list of more files than this is a bad reply (LastExchange says why).
    static constexpr std::size_t kMaxListedFiles = 10000;

    // The operations answer with the InetStatus values.
    int ListFiles(std::vector<std::string>& items);
    int CheckFile(const std::string& name, std::string& stamp);
    int RemoveFile(const std::string& name);
    int UploadFile(const std::string& path, std::string& stamp);
    // Uploads bytes read before, under the file name (the name part of a local path).
    int UploadContent(const std::string& fileName, const std::string& content, std::string& stamp);
    // The whole file into content, on this thread: kInetOk when it came (HTTP 200),
    // kInetRefused when the server has no such file, kInetBadReply when the exchange failed.
    int FetchFile(const std::string& name, std::string& content);
    // 1 when the transfer started, else 0. Does not look at the connected flag.
    int DownloadFile(const std::string& name, const std::string& folder, InetFileNotify notify);

    // The certificates an HTTPS server is verified against (a campus's own authority);
    // empty: the system's store. Set before requests are made.
    void SetCaFile(const std::string& caFile) { m_file.SetCaFile(caFile); }

    // What became of the last exchange with the server (a request, or a download's start),
    // with the access code masked in its failure text. Read on the thread that makes the
    // requests.
    const InetExchange& LastExchange() const { return m_lastExchange; }
    // Counts the exchanges made, so that a caller can tell whether a request reached out.
    unsigned long ExchangeCount() const { return m_exchanges; }

    CInetFile& Transfer() { return m_file; }

private:
    // Sends the request and interprets its reply; the trace shows the URL with the code masked.
    InetReply Request(const char* what, const std::string& url, int& status);
    // Interprets an upload's reply text.
    int UploadReply(const std::string& url, const std::string& text, std::string& stamp);
    // Keeps what became of the transfer's last exchange, the code masked, and traces a failure.
    void NoteExchange(const char* what, const std::string& url);

    std::string m_host;
    std::string m_code;
    std::atomic<bool> m_connected{false};
    InetExchange m_lastExchange;
    unsigned long m_exchanges = 0;
    CInetFile m_file;
};

}  // namespace talvo
