#pragma once
// Starts the KELDRA setup program for one site's address, without waiting for it.
#include <functional>
#include <string>
#include <vector>

namespace talvo::frame {

// Starts a program directly (no shell); 1 when it started. RunProgram by default.
using ProgramRunner = std::function<int(const std::string& program, const std::vector<std::string>& args)>;

// The setup program's file name.
inline constexpr const char* kSetupProgramName = "TalvoUtility";

// With an empty address: 0. Otherwise the program in the folder named by the machine's
// "Path" value of the setup program's key, else the one in exeFolder, with "/ip=ADDRESS".
int LaunchSetupUtility(const std::string& address, const std::string& exeFolder,
                       const ProgramRunner& run = nullptr);

}  // namespace talvo::frame
