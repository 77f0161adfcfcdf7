#pragma once
// What a status grid row shows for its site: the seventeen columns, their titles and widths,
// which of them the operator chose to see, and the image and text of every status cell as
// computed from the link's records. Plain C++; the grid's item model only hands these to Qt.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "manager/grid/LinkHealthCells.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/model/ManagerSettings.h"

namespace talvo::grid {

enum GridColumn : int {
    kColKey = 0,        // site key (hidden)
    kColTab = 1,        // tab name, the first grouping level (hidden)
    kColGroup = 2,      // group name, the second grouping level (hidden)
    kColState = 3,      // site state -2, -1, 0 or 1 (hidden)
    kColConnection = 4, // connection image
    kColSite = 5,
    kColAddress = 6,
    kColSystem = 7,
    kColPc = 8,
    kColProjector = 9,
    kColMotor1 = 10, // screen
    kColMotor2 = 11, // lift
    kColError = 12,
    kColInfo = 13, // system type and version
    kColLink = 14, // site link field (hidden)
    kColDesc = 15, // site description (hidden)
    kColHealth = 16, // link health: quality picture and round trip (hidden unless chosen)
    kColumnCount = 17,
};

// Indexes into the 16x16 image strip of the grid; kImageNone shows nothing.
enum StatusImage : int {
    kImageNone = -1,
    kImageNotConnected = 0, // grey square
    kImageWeakLink = 1,     // amber square: connected, but the link may drop soon
    kImageConnected = 2,    // green square
    kImageError = 4,        // red circle
    kImageOn = 5,           // green circle: on, or no error
    kImageOff = 9,          // grey circle
    kImageDown = 10,        // down arrow
    kImageUp = 12,          // up arrow
    kImageStopped = 15,     // grey square
};
inline constexpr int kStatusImageCount = 18;

using TextLookup = std::function<std::string(const std::string& key)>;

// The language texts the grid shows, read once when the grid is built.
struct GridTexts {
    std::array<std::string, kColumnCount> titles;
    std::string powerOn, powerOff;
    std::string motorUp, motorDown, motorStop;
    std::string noError, projectorError, keypadError, amplifierError, memoryError;
    std::string systemTypeFormat;
    LinkHealthTexts linkHealth;
};

// lookup: the language lookup (LoadText when empty).
GridTexts LoadGridTexts(const TextLookup& lookup = nullptr);
// The header text split at "|" with spaces trimmed; missing titles are empty.
std::array<std::string, kColumnCount> SplitColumnTitles(const std::string& header);

// The least pixel width of a shown column: the connection image's and the site names'; the
// other shown columns are as wide as their title and their samples need; the link-health
// column's when it is chosen; 0 for the hidden ones.
int ColumnWidth(int column);
// The texts a shown column must show whole (beside its image when it has one): the view sizes
// the column to the widest of them and its title, so every shown column fits a 1280-pixel
// window and the system information shows the firmware version.
std::vector<std::string> ColumnSamples(int column, const GridTexts& texts);
bool ColumnHasImage(int column);
// Whether a column is shown when the grid is made: 4 to 6 always, 7 to 13 as [LISTSHOW] says,
// the others not (the link-health column follows the operator's choice, LinkHealthColumnChosen).
bool ColumnShown(int column, const ManagerSettings& settings);

struct Cell {
    int image = kImageNone;
    std::string text;
    bool operator==(const Cell&) const = default;
};

// The cells a refresh rewrites: the connection image and columns 7 to 13.
struct StatusCells {
    int connectionImage = kImageNotConnected;
    std::array<Cell, kColInfo - kColSystem + 1> status; // columns 7 to 13
    const Cell& At(int column) const { return status[column - kColSystem]; }
    bool operator==(const StatusCells&) const = default;
};

// The connection picture: connected, connected with a weak link, or not connected.
int ConnectionImage(bool connected, bool weakLink);

// current: the link's current record after its markers were read (byte 0 is 0 when no status
// record is present); systemType: bytes 4 to 26 of the last connection reply; weakLink: the
// link is likely to drop (keldra::IsWeakLink), which marks the connection picture.
StatusCells ComputeStatusCells(bool connected, const keldra::StatusRecord& current,
                               const std::array<uint8_t, keldra::kSystemTypeBytes>& systemType,
                               uint8_t watchedErrorBits, const GridTexts& texts, bool weakLink = false);

// The system type name of a connection reply: up to its first zero byte, at most 19 bytes,
// 8-bit characters turned into UTF-8.
std::string SystemTypeName(const std::array<uint8_t, keldra::kSystemTypeBytes>& systemType);

} // namespace talvo::grid
