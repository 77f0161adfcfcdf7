// Any bytes as the shared server's HTTP reply (status line, headers and body as they come off
// the socket of a loopback server): the file list, the check stamp and the download of a
// project take them without fault. A listed name and a file row never carry the line feed that
// separates them; a download that reports complete has stored its file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "manager/app/InetFilesForm.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/tests/CaptureHttpServer.h"

namespace {

using talvo::testing::CCaptureHttpServer;

// Short time-outs: a reply that stops short is given up on quickly, whatever it announced.
talvo::InetTimeouts FuzzTimeouts() {
    talvo::InetTimeouts t;
    t.connect = std::chrono::milliseconds(2000);
    t.idle = std::chrono::seconds(1);
    t.request = std::chrono::milliseconds(2000);
    return t;
}

struct Rig {
    CCaptureHttpServer server{CCaptureHttpServer::OkReply("1\n")};
    talvo::CInetServ serv{FuzzTimeouts()};
    talvo::CEventLoop loop;
    std::string folder;

    Rig() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/talvo-fuzz-replies-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made || serv.ConnectServer(server.Host(), "code") != 1) std::abort();
        folder = made;
    }
    ~Rig() {
        ::unlink((folder + "/p.xml").c_str());
        ::rmdir(folder.c_str());
    }
};

Rig& TheRig() {
    static Rig* rig = new Rig; // lives for the whole run: one server, one client
    return *rig;
}

void NoLineFeed(const std::string& text) {
    if (text.find('\n') != std::string::npos) std::abort();
}

void Download(Rig& rig) {
    const std::string stored = rig.folder + "/p.xml";
    ::unlink(stored.c_str());
    unsigned last = 0;
    talvo::InetFileNotify notify{&rig.loop, [&last](unsigned wParam, uint32_t) {
                                     if (wParam != talvo::kInetFileProgress) last = wParam;
                                 }};
    if (rig.serv.DownloadFile("/p.xml", rig.folder, notify) != 1) return;
    if (!rig.loop.runUntil([&] { return last != 0; }, std::chrono::seconds(10))) std::abort();
    struct stat st {};
    if (last == talvo::kInetFileComplete && ::stat(stored.c_str(), &st) != 0) std::abort();
    rig.serv.Transfer().CancelDownload();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Rig& rig = TheRig();
    rig.server.SetReply(std::string(reinterpret_cast<const char*>(data), size));

    std::vector<std::string> items;
    if (rig.serv.ListFiles(items) == talvo::kInetOk) {
        for (const std::string& item : items)
            NoLineFeed(item);
        for (const talvo::InetFileRow& row : talvo::InetFileRows(items)) {
            NoLineFeed(row.name);
            NoLineFeed(row.date);
            NoLineFeed(row.size);
        }
    }
    std::string stamp;
    rig.serv.CheckFile("/p.xml", stamp);
    Download(rig);
    return 0;
}
