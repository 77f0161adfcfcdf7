// Feeds arbitrary bytes to the profile reader, then edits and re-reads what it wrote:
// a save followed by a load must give the same sections, keys and values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::CProfileFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& section : file.GetSectionNames())
        for (const auto& key : file.GetKeyNames(section)) {
            std::string value;
            if (!file.GetString(section, key, value)) std::abort();
            (void)file.GetInt(section, key, 0);
        }
    file.SetString("STRING", "IDOK", "OK");
    file.RemoveKey("DEFAULT", "LANGUAGE");

    talvo::CProfileFile again;
    again.Parse(file.Serialize());
    if (again.GetSectionNames() != file.GetSectionNames()) std::abort();
    for (const auto& section : file.GetSectionNames()) {
        if (again.GetKeyNames(section) != file.GetKeyNames(section)) std::abort();
        for (const auto& key : file.GetKeyNames(section))
            if (again.GetString(section, key) != file.GetString(section, key)) std::abort();
    }
    if (again.GetString("STRING", "IDOK") != "OK") std::abort();
    return 0;
}
