/*
 * Gives the log tests a second opinion on the logger's workbooks by running an outside checker
 * script and LibreOffice as child processes. ExpectedFor lays rows out into the sheets the writer
 * is expected to make, Json turns that layout into a JSON file, and CheckWithXlrd or
 * CheckWithLibreOffice write that file into the work folder and hand its path to the checker
 * script. RunProgramAndWait is the only way out to another process: it spawns without a shell,
 * gathers standard output and error through one pipe and returns the exit code. An empty string
 * from a check means the outside reader agreed; otherwise the text holds the exit code and the
 * checker's output.
 */
#include "manager/log/tests/IndependentReaders.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "manager/log/XlsLogBook.h"

// Passed to posix_spawnp so the child gets the test's own environment, PATH included, which
// posix_spawnp searches to find a bare name such as "soffice".
extern char** environ;

namespace talvo::test {
namespace {

// The system's Python carries the packaged xlrd (a python3 earlier on PATH may not).
const char* kPython = "/usr/bin/python3";
// TALVO_LOG_TEST_DIR comes from the build as a macro; the checker script is looked up in that
// folder.
const std::string kChecker = std::string(TALVO_LOG_TEST_DIR) + "/check_xls.py";

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Builds {"sheets": [{"name": ..., "rows": [[...], ...]}, ...], "names": {...}}, with each row on
// its own line so the checker's output can point at it.
std::string Json(const ExpectedWorkbook& book) {
    std::string out = "{\"sheets\": [";
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        if (s) out += ",";
        out += "{\"name\": " + JsonText(book.sheets[s].name) + ", \"rows\": [";
        for (std::size_t r = 0; r < book.sheets[s].rows.size(); ++r) {
            out += r ? ",\n[" : "\n[";
            // Only the first kLogColumnCount cells of each row are written, and each row is
            // indexed up to that count.
            for (std::size_t c = 0; c < kLogColumnCount; ++c)
                out += (c ? "," : "") + JsonText(book.sheets[s].rows[r][c]);
            out += "]";
        }
        out += "]}";
    }
    out += "], \"names\": {";
    // With checkNames off the "names" object is left empty; the numbers are passed to the checker
    // exactly as written here.
    if (book.checkNames) out += "\"LOG\": [0, 0, 1, 0, 8]";
    return out + "}}";
}

std::string WriteExpected(const ExpectedWorkbook& book, const std::string& path) {
    std::ofstream(path, std::ios::binary) << Json(book);
    return path;
}

} // namespace

// A new sheet starts every kRowsPerSheet data rows and begins with the header row, which does not
// count toward that limit. The "|| book.sheets.empty()" keeps the loop running once when there are
// no rows, so an empty log still gives one sheet holding only its header. With kRowsPerSheet + 1
// rows, the last row opens the second sheet at i == kRowsPerSheet.
ExpectedWorkbook ExpectedFor(const std::vector<LogRow>& rows) {
    ExpectedWorkbook book;
    for (std::size_t i = 0; i < rows.size() || book.sheets.empty(); ++i) {
        if (i % CXlsLogBook::kRowsPerSheet == 0) {
            book.sheets.push_back({CXlsLogBook::SheetName(book.sheets.size()), {LogHeaderRow()}});
        }
        if (i < rows.size()) book.sheets.back().rows.push_back(rows[i]);
    }
    return book;
}

int RunProgramAndWait(const std::vector<std::string>& argv, std::string& output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error both go to the pipe's write end, so the caller gets one stream in
    // the order the child wrote it.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    // Drains the pipe until end-of-file before waitpid, so a child that writes more than the pipe
    // holds is never left blocked waiting for a reader.
    while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 covers a child ended by a signal as well as the earlier pipe or spawn failures; otherwise
    // the child's own exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CheckWithXlrd(const std::string& workbook, const ExpectedWorkbook& expected,
                          const std::string& workFolder) {
    std::string json = WriteExpected(expected, workFolder + "/expected-xlrd.json");
    std::string output;
    // The checker runs in "xlrd" mode with the workbook path and the expected JSON's path.
    int code = RunProgramAndWait({kPython, kChecker, "xlrd", workbook, json}, output);
    return code == 0 ? std::string() : "xlrd check failed (" + std::to_string(code) + "): " + output;
}

std::string CheckWithLibreOffice(const std::vector<std::pair<std::string, ExpectedWorkbook>>& workbooks,
                                 const std::string& workFolder) {
    // One checker run covers every workbook; the work folder comes first, then each workbook
    // followed by its own expected-N.json, N counting from 0, so the JSON files never overwrite
    // each other.
    std::vector<std::string> argv{kPython, kChecker, "soffice", workFolder};
    int n = 0;
    for (const auto& [path, expected] : workbooks) {
        argv.push_back(path);
        argv.push_back(WriteExpected(expected, workFolder + "/expected-" + std::to_string(n++) + ".json"));
    }
    std::string output;
    int code = RunProgramAndWait(argv, output);
    return code == 0 ? std::string() : "LibreOffice check failed (" + std::to_string(code) + "): " + output;
}

std::string ResaveWithLibreOffice(const std::string& workbook, const std::string& workFolder, std::string& output) {
    std::string out = workFolder + "/resaved";
    // A separate LibreOffice profile in the work folder keeps this run apart from any profile
    // already in use on the machine.
    std::string profile = "file://" + workFolder + "/profile";
    int code = RunProgramAndWait({"soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                  "xls:MS Excel 97", "--outdir", out, workbook},
                                 output);
    // The converted file keeps the input's name in the "resaved" folder; the name is the text
    // after the last '/', and a path without '/' gives npos + 1, which wraps to 0, so the whole
    // path is taken.
    std::string name = workbook.substr(workbook.find_last_of('/') + 1);
    std::ifstream in(out + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The converted file is read in every case, but its bytes are returned only when soffice
    // exited with 0.
    return code == 0 ? bytes : std::string();
}

} // namespace talvo::test
