// A second manager in a process of its own, for tests of managers working on one shared
// project: connects, opens "/name", waits until it is loaded, adds a site to the first group
// and saves (the save uploads at once). Exit status 0 when the server took the save.
//     shared-edit-tool HOST CODE DATA_FOLDER /NAME SITE
#include <cstdio>

#include "manager/shared/tests/SharedManager.h"

using namespace talvo;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: shared-edit-tool HOST CODE DATA_FOLDER /NAME SITE\n");
        return 64;
    }
    std::string folder = argv[3];
    if (folder.back() != '/') folder += '/';
    testing::SharedManager manager(folder, 60s, InetTimeouts());
    if (manager.serv.ConnectServer(argv[1], argv[2]) != 1) return 2;
    if (manager.project.OpenProject(argv[4]) != 1) return 3;
    if (!manager.loop.runUntil([&] { return !manager.data.openFile.serverStamp.empty(); }, 20s)) return 4;
    if (manager.data.model.GetGroupCount(0) < 1) return 5;
    const std::string loaded = manager.data.openFile.serverStamp;
    if (manager.data.model.AddSite(0, 0, argv[5], "127.0.0.1:9", "", "") < 0) return 6;
    if (manager.project.SaveProject() != 1 || manager.data.openFile.serverStamp == loaded) return 7;
    std::printf("saved %s\n", argv[5]);
    return 0;
}
