// Any bytes as a settings file: reading every key (numbers, weekday flags, time window,
// sealed access code) never crashes, and the values written back read the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/ProfileFile.h"
#include "manager/model/SettingsEncodings.h"
#include "manager/model/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No key file exists at this path, so nothing is created and sealed codes read as plain.
    static const talvo::CCodeProtection protection("/nonexistent/talvo-fuzz.key");
    talvo::CProfileFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    talvo::ManagerSettings settings;
    talvo::ReadSettings(file, "/data/", protection, settings);
    talvo::ReadShutdownTime(settings.shutdownTime);

    settings.cloudCode.clear();  // sealing needs a key file
    talvo::CProfileFile written;
    if (!talvo::WriteSettings(written, settings, protection)) return 0;
    talvo::ManagerSettings again;
    talvo::ReadSettings(written, "/data/", protection, again);
    if (again.dayOfWeek != settings.dayOfWeek || again.shutdownTime != settings.shutdownTime ||
        again.logPath != settings.logPath || again.shutdownTerm != settings.shutdownTerm ||
        again.errorMem != settings.errorMem)
        std::abort();
    return 0;
}
