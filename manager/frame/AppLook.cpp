#include "manager/frame/AppLook.h"

#include <cstdlib>

#include "common/RegistryFunc.h"

namespace talvo::frame {

namespace {

// The per-user profile key of the manager's window state.
constexpr const char* kProfileKey = "SOFTWARE\\Velkoran Electronics\\Talvomon\\Workspace";
constexpr const char* kLookValue = "ApplicationLook";
constexpr const char* kPlacementValue = "WindowPlacement";

bool ReadProfile(const char* name, std::string& text) {
    CRegistryFunc reg;
    if (!reg.OpenKey(kProfileKey)) return false;
    return reg.ReadString(name, text) != 0;
}

bool WriteProfile(const char* name, const std::string& text) {
    CRegistryFunc reg;
    if (!reg.CreateKey(kProfileKey)) return false;
    bool ok = reg.WriteString(name, text) != 0;
    reg.FlushKey();
    reg.CloseKey();
    return ok;
}

}  // namespace

bool IsLookId(int id) { return id >= kLookWin2000 && id <= kLookOffice2007Aqua; }

DockingMode DockingOf(int lookId) {
    return lookId >= kLookOffice2003 ? DockingMode::MarkerGuided : DockingMode::Standard;
}

LookChoice ResolveLook(int storedValue, int officeScheme) {
    if (IsLookId(storedValue)) return {storedValue, storedValue};
    if (officeScheme < kLookOffice2007Blue || officeScheme > kLookOffice2007Aqua) officeScheme = kLookOffice2007Blue;
    return {officeScheme, 0};
}

int CFrameProfile::LoadLook() {
    std::string text;
    if (!ReadProfile(kLookValue, text) || text.empty()) return kDefaultLook;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -2147483647L || value > 2147483647L) return kDefaultLook;
    return static_cast<int>(value);
}

bool CFrameProfile::StoreLook(int id) { return WriteProfile(kLookValue, std::to_string(id)); }

std::string CFrameProfile::LoadPlacement() {
    std::string hex;
    if (!ReadProfile(kPlacementValue, hex) || hex.size() % 2 != 0) return {};
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char* end = nullptr;
        long v = std::strtol(pair, &end, 16);
        if (*end != '\0') return {};
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

bool CFrameProfile::StorePlacement(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return WriteProfile(kPlacementValue, hex);
}

}  // namespace talvo::frame
