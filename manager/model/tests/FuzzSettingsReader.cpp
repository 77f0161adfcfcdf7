// Any bytes as a settings file: reading every key (numbers, weekday flags, time window,
// sealed access code) never crashes, and once written the values read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/ProfileFile.h"
#include "manager/model/SettingsEncodings.h"
#include "manager/model/SettingsFile.h"

namespace {

// No key file exists at this path, so nothing is created and sealed codes read as plain.
const talvo::CCodeProtection& Protection() {
    static const talvo::CCodeProtection protection("/nonexistent/talvo-fuzz.key");
    return protection;
}

// Writes the settings into a new file and reads them back; false when they cannot be stored.
bool WriteAndRead(const talvo::ManagerSettings& in, talvo::ManagerSettings& out) {
    talvo::ManagerSettings plain = in;
    plain.cloudCode.clear(); // sealing needs a key file
    talvo::CProfileFile file;
    if (!talvo::WriteSettings(file, plain, Protection())) return false;
    talvo::ReadSettings(file, "/data/", Protection(), out);
    return true;
}

bool Same(const talvo::ManagerSettings& a, const talvo::ManagerSettings& b) {
    return a.dayOfWeek == b.dayOfWeek && a.shutdownTime == b.shutdownTime && a.logPath == b.logPath &&
           a.shutdownTerm == b.shutdownTerm && a.errorMem == b.errorMem && a.openFile == b.openFile &&
           a.language == b.language && a.cloudHost == b.cloudHost && a.listShowInfor == b.listShowInfor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::CProfileFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    talvo::ManagerSettings settings;
    talvo::ReadSettings(file, "/data/", Protection(), settings);
    talvo::ReadShutdownTime(settings.shutdownTime);

    // A text cut at its capacity may end in blanks that the next read trims, so the values
    // settle after one write; from then on a write and a read change nothing.
    talvo::ManagerSettings once, twice;
    if (!WriteAndRead(settings, once) || !WriteAndRead(once, twice)) return 0;
    if (!Same(once, twice)) std::abort();
    return 0;
}
