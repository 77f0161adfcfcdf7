#pragma once
// Small services used while the programs start and stop: switches, folders, traces,
// starting other programs, splitting texts, embedded resources and the version text.
#include <string>
#include <vector>

namespace talvo {

// Remembers the command line (argv[1..]) for GetSwitch and Trace; call once from main().
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(const std::vector<std::string>& args);

// Length of the switch's value (0 when absent); the value goes to *value when given.
// "/startup" must equal an argument (ignoring case); a key switch ending in "=" such as
// "ip=" matches an argument containing it and yields the text after "/ip=".
int GetSwitch(const std::string& switchText, std::string* value = nullptr);

// Writes the formatted text (at most 8192 characters) to standard error, only when the
// program was started with "/debug".
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TraceEnabled();

// Number of pieces between separators; with trim, blanks around each piece are removed.
int SplitText(const std::string& text, const std::string& separator, bool trim, std::vector<std::string>& pieces);

// Creates every missing folder along the path (at most 255 characters); true when the
// whole path exists as a folder afterwards.
bool CreateDirectoryPath(const std::string& path);

// The program's data folder followed by "/", or followed by the sub-folder and "/".
// TALVO_DATA_DIR overrides the XDG data folder (tests use a temporary folder).
std::string GetDataFolder(const std::string& subFolder = std::string());

// Folder of the running executable, without a trailing slash.
std::string GetExeFolder();

// Folder holding the run-time files (language/ and the like), without a trailing slash: the
// executable's folder in a build tree, "<prefix>/share/talvo" for a program installed as
// "<prefix>/bin/<name>".
std::string GetResourceFolder();
// The same for a program whose executable lies in exeFolder.
std::string ResourceFolderFor(const std::string& exeFolder);

// Starts the program with its arguments directly (no shell) without waiting; 1 on success.
int RunProgram(const std::string& program, const std::vector<std::string>& args);

// Writes the embedded resource with that id to the path, replacing the file as a whole;
// 1 on success, 0 otherwise.
int ExtractResourceFile(int id, const std::string& path);

// "1.0.0.0"
std::string GetVersionText();

}  // namespace talvo
