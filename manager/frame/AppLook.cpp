/*
 * Maps the nine look ids 221 to 229 to a widget style and colour set, decides which look a stored
 * value shows and which command carries the mark, and measures colour contrast. It also keeps the
 * look, the window placement, the dock layout and the status-bar flag as string values under one
 * per-user profile key. Every read and write goes through ReadProfile or WriteProfile, which open
 * the key anew on each call, so no state is held between calls. Placement and layout bytes are
 * stored as lowercase hexadecimal text and parsed back pair by pair. A malformed value reads as
 * empty bytes, or as kDefaultLook for the look.
 */
#include "manager/frame/AppLook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/RegistryFunc.h"

namespace talvo::frame {

namespace {

// The per-user profile key of the manager's window state.
constexpr const char* kProfileKey = "SOFTWARE\\Velkoran Electronics\\Talvomon\\Workspace";
constexpr const char* kLookValue = "ApplicationLook";
constexpr const char* kPlacementValue = "WindowPlacement";
constexpr const char* kLayoutValue = "WindowLayout";
constexpr const char* kStatusBarValue = "StatusBar";

// A missing key or a zero from ReadString counts as never stored, which each Load turns into its
// default.
bool ReadProfile(const char* name, std::string& text) {
    CRegistryFunc reg;
    if (!reg.OpenKey(kProfileKey)) return false;
    return reg.ReadString(name, text) != 0;
}

// The result is that of WriteString alone; the flush and close that follow are not checked.
bool WriteProfile(const char* name, const std::string& text) {
    CRegistryFunc reg;
    if (!reg.CreateKey(kProfileKey)) return false;
    bool ok = reg.WriteString(name, text) != 0;
    reg.FlushKey();
    reg.CloseKey();
    return ok;
}

}  // namespace

// Rows are in command-id order from 221, so a look indexes the table at lookId - 221 (224 is row
// 3). An unknown id falls back to 226, which is row 5.
const LookColours& LookColoursOf(int lookId) {
    // clang-format off
    static const LookColours looks[] = {
        // style      window    winText   base      altBase   text      button    btnText   highlight hiText    link
        {"Windows", 0xd4d0c8, 0x000000, 0xffffff, 0xf0f0f0, 0x000000, 0xd4d0c8, 0x000000, 0x0a246a, 0xffffff, 0x0000cc}, // 221
        {"Fusion",  0xf7f6f3, 0x000000, 0xffffff, 0xf4f3ee, 0x000000, 0xefede6, 0x000000, 0xb6bdd2, 0x000000, 0x0033aa}, // 222
        {"Windows", 0xece9d8, 0x000000, 0xffffff, 0xf5f4ea, 0x000000, 0xf3f1e6, 0x000000, 0x316ac5, 0xffffff, 0x0645ad}, // 223
        {"Fusion",  0xd5e4f8, 0x000000, 0xffffff, 0xeef4fd, 0x000000, 0xc4daf7, 0x000000, 0xffd58e, 0x000000, 0x0645ad}, // 224
        {"Fusion",  0xeeede5, 0x000000, 0xffffff, 0xf7f7f3, 0x000000, 0xe3e1d6, 0x000000, 0xc1d2ee, 0x000000, 0x0645ad}, // 225
        {"Fusion",  0xbfdbff, 0x15428b, 0xffffff, 0xe8f1fd, 0x000000, 0xd6e8ff, 0x15428b, 0xffbd69, 0x000000, 0x15428b}, // 226
        {"Fusion",  0x535353, 0xffffff, 0x3c3c3c, 0x474747, 0xffffff, 0x5d5d5d, 0xffffff, 0xff9a3c, 0x000000, 0x8cc4ff}, // 227
        {"Fusion",  0xd0d4dd, 0x000000, 0xffffff, 0xeef0f4, 0x000000, 0xdde1e8, 0x000000, 0x8fa4c1, 0x000000, 0x0645ad}, // 228
        {"Fusion",  0xc9dde6, 0x10384e, 0xffffff, 0xe9f2f6, 0x000000, 0xd8e9f0, 0x10384e, 0x74b1c8, 0x000000, 0x10384e}, // 229
    };
    // clang-format on
    if (!IsLookId(lookId)) lookId = kLookOffice2007Blue;
    return looks[lookId - kLookWin2000];
}

double ContrastRatio(unsigned a, unsigned b) {
    auto luminance = [](unsigned rgb) {
        auto channel = [](unsigned value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel((rgb >> 16) & 0xff) + 0.7152 * channel((rgb >> 8) & 0xff) + 0.0722 * channel(rgb & 0xff);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsLookId(int id) { return id >= kLookWin2000 && id <= kLookOffice2007Aqua; }

// Every id from 224 up, including any id above 229, gets marker-guided docking; 221 to 223 dock
// the standard way.
DockingMode DockingOf(int lookId) {
    return lookId >= kLookOffice2003 ? DockingMode::MarkerGuided : DockingMode::Standard;
}

// Stored 224 gives {224, 224}; stored 0 with scheme 227 gives {227, 0}; an out-of-range scheme
// such as 224 becomes 226.
LookChoice ResolveLook(int storedValue, int officeScheme) {
    if (IsLookId(storedValue)) return {storedValue, storedValue};
    if (officeScheme < kLookOffice2007Blue || officeScheme > kLookOffice2007Aqua) officeScheme = kLookOffice2007Blue;
    return {officeScheme, 0};
}

int CFrameProfile::LoadLook() {
    std::string text;
    // The empty check matters: strtol on an empty string consumes nothing yet leaves end at the
    // terminator, which would pass as 0.
    if (!ReadProfile(kLookValue, text) || text.empty()) return kDefaultLook;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Trailing characters, as in "224x", reject the whole value; a number that is not a look id is
    // still returned unchanged.
    if (*end != '\0' || value < -2147483647L || value > 2147483647L) return kDefaultLook;
    return static_cast<int>(value);
}

bool CFrameProfile::StoreLook(int id) { return WriteProfile(kLookValue, std::to_string(id)); }

namespace {

// Two hex digits make one byte, so "0aff" gives bytes 0x0a and 0xff. An odd length, or a pair
// strtol cannot read whole, yields empty bytes, never a partial result.
std::string LoadBytes(const char* name) {
    std::string hex;
    if (!ReadProfile(name, hex) || hex.size() % 2 != 0) return {};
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

bool StoreBytes(const char* name, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Iterating as unsigned char keeps the shifts within 0..255 and writes the high digit first,
    // so byte 0x3c becomes "3c", as LoadBytes reads it.
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return WriteProfile(name, hex);
}

}  // namespace

std::string CFrameProfile::LoadPlacement() { return LoadBytes(kPlacementValue); }

bool CFrameProfile::StorePlacement(const std::string& bytes) { return StoreBytes(kPlacementValue, bytes); }

std::string CFrameProfile::LoadLayout() { return LoadBytes(kLayoutValue); }

bool CFrameProfile::StoreLayout(const std::string& bytes) { return StoreBytes(kLayoutValue, bytes); }

// Shown unless the value reads exactly "0"; a missing value or any other text, even empty, means
// shown.
bool CFrameProfile::LoadStatusBarShown() {
    std::string text;
    return !ReadProfile(kStatusBarValue, text) || text != "0";
}

bool CFrameProfile::StoreStatusBarShown(bool shown) { return WriteProfile(kStatusBarValue, shown ? "1" : "0"); }

}  // namespace talvo::frame
