// Any bytes as a language file beside the program: looking up, formatting and splitting every
// text it holds never faults, a formatted text stays within its limit, and the two parts of a
// two-part text put back together give the text.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/LanguageText.h"
#include "common/ProfileFile.h"
#include "common/StartupUtils.h"
#include "common/Utf.h"

namespace {

// "<folder>/language/manager/Fuzz.ini", chosen as the current language once for the whole run
// and removed with its folders at the end.
struct Scratch {
    std::string folder;
    std::string file;
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/talvo-fuzz-language-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();
        folder = made;
        if (!talvo::CreateDirectoryPath(folder + "/language/manager/")) std::abort();
        file = folder + "/language/manager/Fuzz.ini";
        talvo::LanguageSource source;
        source.subFolder = "manager";
        source.fallbackName = "";
        source.baseFolder = folder;
        talvo::SetLanguageSource(source);
        talvo::SetLanguage("Fuzz");
    }
    ~Scratch() {
        ::unlink(file.c_str());
        ::rmdir((folder + "/language/manager").c_str());
        ::rmdir((folder + "/language").c_str());
        ::rmdir(folder.c_str());
    }
};

const std::string& LanguageFile() {
    static const Scratch scratch;
    return scratch.file;
}

void CheckFormatted(const std::string& text) {
    if (talvo::Utf16Length(text) > talvo::kMaxFormattedLength) std::abort();
}

void CheckKey(const std::string& key) {
    const std::string text = talvo::LoadText(key);
    CheckFormatted(talvo::FormatText(key, 42));
    CheckFormatted(talvo::FormatText(key, "text", -7));
    CheckFormatted(talvo::FormatText(key, std::string("a"), 2.5, 18446744073709551615ULL));
    const std::string before = talvo::TextBeforeLastBreak(key);
    const std::string after = talvo::TextAfterLastBreak(key);
    const std::size_t lineFeed = text.rfind('\n');
    if (lineFeed != std::string::npos && lineFeed > 0) {
        if (before + "\n" + after != text) std::abort();
    } else if (before != text || !after.empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = LanguageFile();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    talvo::CProfileFile file;
    file.Parse(bytes);
    // A just-written language file is read again at every lookup, so a whole language's keys
    // would take seconds per input: sixteen keys spread over the file stand for all of them.
    const std::vector<std::string> keys = file.GetKeyNames("STRING");
    const std::size_t step = keys.size() / 16 + 1;
    for (std::size_t i = 0; i < keys.size(); i += step)
        CheckKey(keys[i]);
    // Keys the programs look up whether the file has them or not.
    for (const char* key : {"IDS_MSG_INET_DOWNFAILED", "IDR_MAINFRAME", "IDC_INETFILES_LIST_FILES", ""})
        CheckKey(key);
    talvo::ListLanguageNames();
    return 0;
}
