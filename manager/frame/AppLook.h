#pragma once
// The nine looks of the main window under their command ids, and the per-user value
// "ApplicationLook" that keeps the chosen one across starts.
#include <string>

namespace talvo::frame {

inline constexpr int kLookWin2000 = 221;
inline constexpr int kLookOfficeXp = 222;
inline constexpr int kLookWinXp = 223;
inline constexpr int kLookOffice2003 = 224;
inline constexpr int kLookVs2005 = 225;
inline constexpr int kLookOffice2007Blue = 226;
inline constexpr int kLookOffice2007Black = 227;
inline constexpr int kLookOffice2007Silver = 228;
inline constexpr int kLookOffice2007Aqua = 229;
inline constexpr int kDefaultLook = kLookOffice2003;

// What a look decides beyond its colours.
enum class DockingMode { Standard, MarkerGuided };

struct LookChoice {
    int lookId;     // the look shown: 221..229
    int markedId;   // the style command that carries the radio mark; 0 when none
};

bool IsLookId(int id);
DockingMode DockingOf(int lookId);

// The look for a stored value: a known id is itself and marked; any other value shows the
// Office 2007 look in its current colour scheme (officeScheme, blue after a fresh start)
// without a mark.
LookChoice ResolveLook(int storedValue, int officeScheme = kLookOffice2007Blue);

// How a look is drawn: the widget style it is built on and its colours (0xRRGGBB). Each of
// the nine looks differs from every other in at least its window or highlight colour.
struct LookColours {
    const char* style;  // "Windows" or "Fusion"
    unsigned window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText, link;
};
const LookColours& LookColoursOf(int lookId);

// The contrast of two colours (0xRRGGBB) as the web's accessibility rules measure it, from 1
// (the same) to 21 (black on white). Ordinary text is readable from 4.5.
double ContrastRatio(unsigned a, unsigned b);
inline constexpr double kReadableContrast = 4.5;

// The per-user store of the chosen look (and of the window's placement).
class CFrameProfile {
public:
    // Reads "ApplicationLook"; kDefaultLook when it was never stored or is not a number.
    static int LoadLook();
    static bool StoreLook(int id);
    // The main window's saved placement (opaque bytes, kept as hexadecimal); empty when none.
    static std::string LoadPlacement();
    static bool StorePlacement(const std::string& bytes);
    // The panes' visibility and dock layout saved with it (opaque bytes), and whether the
    // status bar shows (true when never stored).
    static std::string LoadLayout();
    static bool StoreLayout(const std::string& bytes);
    static bool LoadStatusBarShown();
    static bool StoreStatusBarShown(bool shown);
};

}  // namespace talvo::frame
