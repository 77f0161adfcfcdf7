/*
 * Derives what the status grid shows: column titles from one language text, which columns are
 * shown and how wide they must be, and each status cell's image and text from a link's current
 * record and connection reply.
 */
#include "manager/grid/GridCells.h"

#include "common/LanguageText.h"
#include "common/SafeFormat.h"

namespace talvo::grid {

namespace {

// Only spaces are trimmed; an all-space text becomes empty.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

// Example: "A | B|C" gives "A", "B", "C" and empty titles for the rest; titles beyond kColumnCount
// are ignored.
std::array<std::string, kColumnCount> SplitColumnTitles(const std::string& header) {
    std::array<std::string, kColumnCount> titles;
    size_t start = 0;
    // The start <= size test lets a trailing bar yield one last empty title: "A|" gives "A" and
    // "", then start is 3 and the loop stops.
    for (int column = 0; column < kColumnCount && start <= header.size(); ++column) {
        size_t bar = header.find('|', start);
        if (bar == std::string::npos) bar = header.size();
        titles[column] = Trim(header.substr(start, bar - start));
        start = bar + 1;
    }
    return titles;
}

GridTexts LoadGridTexts(const TextLookup& lookup) {
    // An empty lookup falls back to LoadText.
    auto text = [&](const char* key) { return lookup ? lookup(key) : LoadText(key); };
    GridTexts t;
    t.titles = SplitColumnTitles(text("IDS_VIEWLIST_KELDRA_HEADER"));
    t.powerOn = text("IDS_VIEWLIST_KELDRA_PWR_ON");
    t.powerOff = text("IDS_VIEWLIST_KELDRA_PWR_OFF");
    t.motorUp = text("IDS_VIEWLIST_KELDRA_MOTOR_UP");
    t.motorDown = text("IDS_VIEWLIST_KELDRA_MOTOR_DOWN");
    t.motorStop = text("IDS_VIEWLIST_KELDRA_MOTOR_STOP");
    t.noError = text("IDS_VIEWLIST_KELDRA_NO_ERROR");
    t.projectorError = text("IDS_VIEWLIST_KELDRA_PROJ_ERROR");
    t.keypadError = text("IDS_VIEWLIST_KELDRA_PAD_ERROR");
    t.amplifierError = text("IDS_VIEWLIST_KELDRA_AMP_ERROR");
    t.memoryError = text("IDS_VIEWLIST_KELDRA_MEM_ERROR");
    t.systemTypeFormat = text("IDS_VIEWLIST_KELDRA_SYSTEMTYPE_FIELD");
    t.linkHealth = LoadLinkHealthTexts(lookup);
    // The link-health title replaces whatever the header text gave for that column.
    t.titles[kColHealth] = t.linkHealth.title;
    return t;
}

int ColumnWidth(int column) {
    switch (column) {
    case kColConnection: return 25;
    case kColSite: return 150;
    case kColHealth: return 90;
    default: return 0;
    }
}

std::vector<std::string> ColumnSamples(int column, const GridTexts& texts) {
    switch (column) {
    // The longest text an IPv4 address with a port can have.
    case kColAddress: return {"255.255.255.255:65535"};
    case kColSystem:
    case kColPc:
    case kColProjector: return {texts.powerOn, texts.powerOff};
    case kColMotor1:
    case kColMotor2: return {texts.motorUp, texts.motorDown, texts.motorStop};
    case kColError:
        return {texts.noError, texts.projectorError, texts.keypadError, texts.amplifierError, texts.memoryError};
    case kColInfo:
        // A type name of the usual length and a version with two-digit parts.
        return {SafeFormat(texts.systemTypeFormat, std::string("KELDRA-LR200"), 1, 4, 10, 12)};
    default: return {};
    }
}

bool ColumnHasImage(int column) {
    // Columns 4 and 7 to 12; the information column (13) has text only.
    return column == kColConnection || (column >= kColSystem && column <= kColError);
}

bool ColumnShown(int column, const ManagerSettings& s) {
    switch (column) {
    case kColConnection:
    case kColSite:
    case kColAddress: return true;
    case kColSystem: return s.listShowSystem;
    case kColPc: return s.listShowPc;
    case kColProjector: return s.listShowProj;
    case kColMotor1: return s.listShowMotor1;
    case kColMotor2: return s.listShowMotor2;
    case kColError: return s.listShowError;
    case kColInfo: return s.listShowInfor;
    default: return false;
    }
}

std::string SystemTypeName(const std::array<uint8_t, keldra::kSystemTypeBytes>& systemType) {
    std::string name;
    // Stops at the first zero byte or after kSystemTypeNameSize bytes, whichever comes first.
    for (size_t i = 0; i < keldra::kSystemTypeNameSize && systemType[i] != 0; ++i) {
        uint8_t c = systemType[i];
        if (c < 0x80) {
            name += static_cast<char>(c);
        } else { // ISO 8859-1 to UTF-8
            // Example: byte 0xE9 becomes 0xC3 0xA9.
            name += static_cast<char>(0xC0 | (c >> 6));
            name += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return name;
}

int ConnectionImage(bool connected, bool weakLink) {
    if (!connected) return kImageNotConnected;
    return weakLink ? kImageWeakLink : kImageConnected;
}

StatusCells ComputeStatusCells(bool connected, const keldra::StatusRecord& current,
                               const std::array<uint8_t, keldra::kSystemTypeBytes>& systemType,
                               uint8_t watchedErrorBits, const GridTexts& texts, bool weakLink) {
    using namespace keldra;
    StatusCells cells;
    cells.connectionImage = ConnectionImage(connected, weakLink);
    // With no record the status cells keep their defaults, kImageNone and empty text, while the
    // connection image is still set.
    if (current[0] == 0) return cells; // no status record: no images, empty texts

    auto power = [&](uint8_t bit) {
        return (current[kOffPwr] & bit) ? Cell{kImageOn, texts.powerOn} : Cell{kImageOff, texts.powerOff};
    };
    auto motor = [&](uint8_t nibble) {
        if (nibble == kMotorUp) return Cell{kImageUp, texts.motorUp};
        if (nibble == kMotorDown) return Cell{kImageDown, texts.motorDown};
        return Cell{kImageStopped, texts.motorStop};
    };
    cells.status[kColSystem - kColSystem] = power(kPwrSystem);
    cells.status[kColPc - kColSystem] = power(kPwrPc);
    cells.status[kColProjector - kColSystem] = power(kPwrProjector);
    // The low nibble of the motor byte drives motor 1 and the high nibble motor 2; any value other
    // than up or down shows stopped.
    cells.status[kColMotor1 - kColSystem] = motor(current[kOffMs] & 0x0F);
    cells.status[kColMotor2 - kColSystem] = motor(current[kOffMs] >> 4);

    // Only the error bits the caller watches are shown; the others are ignored even when set.
    const uint8_t reported = current[kOffErr] & watchedErrorBits;
    std::string errors;
    const std::pair<uint8_t, const std::string*> order[] = {{kErrProjector, &texts.projectorError},
                                                            {kErrKeypad, &texts.keypadError},
                                                            {kErrAmplifier, &texts.amplifierError},
                                                            {kErrMemory, &texts.memoryError}};
    // Errors are listed in this fixed order joined by ", ", so projector and memory errors
    // together show the projector text, a comma, then the memory text.
    for (const auto& [bit, text] : order) {
        if (!(reported & bit)) continue;
        if (!errors.empty()) errors += ", ";
        errors += *text;
    }
    cells.status[kColError - kColSystem] =
        reported ? Cell{kImageError, errors} : Cell{kImageOn, texts.noError};

    // The four version bytes follow the name area and are formatted as plain integers.
    const uint8_t* version = systemType.data() + keldra::kSystemTypeNameSize;
    cells.status[kColInfo - kColSystem] =
        Cell{kImageNone, SafeFormat(texts.systemTypeFormat, SystemTypeName(systemType), int(version[0]),
                                    int(version[1]), int(version[2]), int(version[3]))};
    return cells;
}

} // namespace talvo::grid
