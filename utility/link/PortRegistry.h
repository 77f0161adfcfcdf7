#pragma once
// The machine's serial devices, each under a port number 1..255 that stays the same for
// the life of the program, so that a number can be shown to the user as its device.
// Devices come from /sys/class/tty (ttyS, ttyUSB, ttyACM and the like that have a driver)
// and from the paths named in the settings or in TALVO_SERIAL_PORTS ("/dev/pts/5:/dev/pts/7").
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace talvo {

class CPortRegistry {
public:
    static constexpr int kMaxPortNumber = 255;
    static constexpr const char* kEnvironmentVariable = "TALVO_SERIAL_PORTS";

    // The program's one registry.
    static CPortRegistry& Instance();

    CPortRegistry();

    // Where serial devices are looked for: the sysfs class folder and the device folder.
    void SetSystemFolders(const std::string& sysfsTty, const std::string& devices);
    // Devices named by the user's settings (pseudo-terminals, adapters sysfs does not show).
    void SetConfiguredDevices(const std::vector<std::string>& paths);

    // Port numbers of the devices present now, ascending. -1 when the sysfs folder cannot
    // be read (the numbers found elsewhere are still listed).
    int Enumerate(std::vector<uint8_t>& numbers);

    // Device of a port number, empty when the number stands for none.
    std::string DevicePath(int number) const;
    // Number of a device, given on first sight; 0 when every number is taken.
    int NumberOf(const std::string& path);
    // Every number given so far with its device.
    std::map<int, std::string> Mapping() const;

private:
    std::vector<std::string> ListSystemDevices(bool& readable) const;
    static std::vector<std::string> ListNamedDevices(const std::vector<std::string>& paths);
    int NumberOfLocked(const std::string& canonical);

    mutable std::mutex m_lock;
    std::string m_sysfsTty;
    std::string m_devices;
    std::vector<std::string> m_configured;
    std::map<std::string, int> m_numbers;
    std::map<int, std::string> m_paths;
};

} // namespace talvo
