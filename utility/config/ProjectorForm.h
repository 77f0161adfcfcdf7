#pragma once
// What the projector page decides, without windows. The page mirrors its controls in the
// view structures below (selection -1 = none); a window copies user input into them, calls
// the event, and shows them again. Every change goes into the session's record first and is
// then written to the controller in its own unit; test buttons go through the session.
#include <array>
#include <cstdint>
#include <string>

#include "utility/config/ProtocolFile.h"
#include "utility/link/DunvelProc.h"

namespace talvo {

// Projector actions of the test buttons, in row order.
inline constexpr std::array<uint8_t, 8> kProjectorActions = {0x01, 0x00, 0x11, 0x12, 0x13, 0x14, 0x21, 0x22};

struct RsRowView {
    std::string text;
    int count = kNoItem;    // 0-3
    int interval = kNoItem; // 0-9
};

struct RsView {
    LineSelection line;
    std::array<RsRowView, 8> rows;
    bool asCharacters = false;
};

struct LanView {
    Ipv4 address{};
    bool addressEmpty = true; // an all-zero address shows as an empty control
    int port = 1;             // 1-65535
    std::array<std::string, 4> inputs;
    bool video = false;
    bool audio = false;
};

class CProjectorForm {
public:
    explicit CProjectorForm(CDunvelProc& session) : m_session(session) {}

    // The page's controls.
    int controlType = kNoItem; // 0 RS-232 (the only item offered), none for a LAN record
    std::string name;
    RsView rs;
    LanView lan;

    bool Shown() const { return m_shown; }
    bool RsShown() const { return m_rsShown; }
    bool LanShown() const { return m_lanShown; }
    // Which sub-page is visible and whether import and export are enabled.
    bool LanPageVisible() const;
    bool FileButtonsEnabled() const { return !LanPageVisible(); }

    void ShowRecord();
    void ShowRsRecord();
    void ShowLanRecord();

    // Page events.
    void OnControlTypeChanged(); // controlType holds the new item
    void OnNameLeft();
    // RS-232 events (the view holds the new state).
    void OnCharacterViewClicked();
    void OnBaudChanged();
    void OnLineFormatChanged();
    void OnRowTimingChanged(int row);
    void OnRowTextLeft(int row) { WriteRow(row, false); }
    void OnRsTestClicked(int row);
    void WriteRow(int row, bool forced);
    // LAN events.
    void OnLanSaveClicked();
    void OnPictureTargetClicked();
    void OnInputLeft(int input); // 1-4
    void OnLanTestClicked(int row);

    // The protocol file; both act only while RS-232 is the selected type. Import writes
    // everything it read to the controller; false when nothing was done.
    bool ExportProtocol(const std::string& path) const;
    bool ImportProtocol(const std::string& path);

private:
    void Write(const RecordChange& change) { m_session.WriteChange(change); }
    void WriteLineFormat();
    uint8_t TimingByte(int row);

    CDunvelProc& m_session;
    bool m_shown = false, m_rsShown = false, m_lanShown = false;
};

} // namespace talvo
