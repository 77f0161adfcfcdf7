#pragma once
// The manager's preferences as held in memory, one field per key of the settings file,
// each initialised with the value used when its key is missing from the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace talvo {

// Text capacities of the settings in UTF-16 code units, terminator included.
constexpr std::size_t kLanguageCapacity = 256;
constexpr std::size_t kPathCapacity = 1024;
constexpr std::size_t kCloudCapacity = 1024;
constexpr std::size_t kShutdownTimeCapacity = 32;
// The quiet hours a file without them offers: the night.
constexpr const char* kDefaultQuietTime = "22:00:00 ~ 07:00:00";

struct ManagerSettings {
    // [DEFAULT]
    std::string language; // name of the language file; resolved from the system when empty
    std::string openFile; // last-opened project: a path, or "/" and a shared-server name
    bool appStartup = false;
    bool trayStartup = false;
    bool errorPopup = false;
    bool eventPopup = false;
    // [ERROR]: which controller errors are reported
    bool errorPad = true;
    bool errorProj = false;
    bool errorAmp = true;
    bool errorMem = false;
    // [LOG]
    bool logUsed = false;
    std::string logPath; // folder of the daily workbooks; a drive path maps to the data folder's LOG
    bool logAppInfo = true;
    bool logConnInfo = true;
    bool logErrorInfo = true;
    bool logSystemInfo = true;
    bool logPcInfo = true;
    bool logProjInfo = true;
    bool logMotorInfo = true;
    // [CLOUD]
    std::string cloudHost;
    std::string cloudCode; // plain in memory, protected in the file
    // Certificates an HTTPS server is verified against instead of the system's store (a
    // campus's own authority). Edited only in the file; the program never writes it.
    std::string cloudCaFile;
    // [SHUTDOWN]
    bool shutdownUsed = false;
    std::array<uint8_t, 7> dayOfWeek{}; // Sunday first
    std::string shutdownTime;           // "hh:mm:ss ~ hh:mm:ss"
    int shutdownTerm = 60;              // seconds between shutdown attempts
    // [ALERTS]: desktop notifications and sound for new alarms, and the weekly quiet hours
    bool notifyErrors = true;   // rooms that go unreachable or report an error
    bool notifyEvents = false;  // every other recorded event of a room
    bool soundUsed = true;
    int soundRepeat = 5;        // minutes between repeats while alarms are unacknowledged; 0 once
    bool quietUsed = false;
    std::array<uint8_t, 7> quietDays{}; // Sunday first
    std::string quietTime = kDefaultQuietTime; // "hh:mm:ss ~ hh:mm:ss"; an end before the start is the next day's
    // [LISTSHOW]: status grid columns
    bool listShowSystem = true;
    bool listShowPc = true;
    bool listShowProj = true;
    bool listShowMotor1 = true;
    bool listShowMotor2 = true;
    bool listShowError = true;
    bool listShowInfor = true;
};

} // namespace talvo
