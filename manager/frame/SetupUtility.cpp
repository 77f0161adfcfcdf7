/*
 * Launches the setup program with the site address as a single "/ip=" argument. It tries the
 * folder recorded under a machine-wide registry key first and the manager's own folder second,
 * through a replaceable runner so tests can record the calls.
 */
#include "manager/frame/SetupUtility.h"

#include "common/RegistryFunc.h"
#include "common/StartupUtils.h"

namespace talvo::frame {

namespace {

std::string InstalledFolder() {
    CRegistryFunc reg(RegistryRoot::LocalMachine, true);
    std::string path;
    if (reg.OpenKey("SOFTWARE\\Velkoran Electronics\\TalvoUtility")) reg.ReadString("Path", path);
    return path;
}

std::string Join(std::string folder, const std::string& name) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + name;
}

}  // namespace

int LaunchSetupUtility(const std::string& address, const std::string& exeFolder, const ProgramRunner& run) {
    if (address.empty()) return 0;
    ProgramRunner runner = run ? run : ProgramRunner(&RunProgram);
    const std::vector<std::string> args = {"/ip=" + address};
    std::string installed = InstalledFolder();
    if (!installed.empty() && runner(Join(installed, kSetupProgramName), args)) return 1;
    return runner(Join(exeFolder, kSetupProgramName), args) ? 1 : 0;
}

}  // namespace talvo::frame
