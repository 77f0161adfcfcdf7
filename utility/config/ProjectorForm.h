#pragma once
// What the projector page decides, without windows. The page mirrors its controls in the
// view structures below (selection -1 = none); a window copies user input into them, calls
// the event, and shows them again. Every change goes into the session's record first and is
// then written to the controller in its own unit; test buttons go through the session.
#include <array>
#include <cstdint>
#include <string>

#include <optional>
#include <vector>

#include "utility/config/CommandText.h"
#include "utility/config/FieldInput.h"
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
    std::string address;      // dotted; empty for an all-zero address
    int port = 1;             // 1-65535
    std::array<std::string, 4> inputs;
    bool video = false;
    bool audio = false;
};

// What a protocol file would import, for the operator to confirm: the file's content, the
// commands it lacks, the commands it holds that cannot be sent as written, and the name it
// would give the projector.
struct ProtocolImport {
    std::string path;
    ProtocolRead result = ProtocolRead::Unreadable;
    ProtocolFileContent content;
    std::array<bool, 8> present{};
    std::array<CommandCheck, 8> checks;
    std::string fileName; // the projector name the file's name gives
    std::vector<int> MissingRows() const;
    std::vector<int> InvalidRows() const; // invalid tokens or more than 19 bytes
    bool NeedsConfirmation() const { return !MissingRows().empty() || !InvalidRows().empty(); }
    // The refusal of a file that is no protocol file; none for a file that can be imported.
    std::optional<PageMessage> Refusal() const;
    // The question listing what the file lacks and what cannot be sent.
    PageMessage Question() const;
};

// Message keys of the protocol file commands.
inline constexpr const char* kKeyProtocolUnreadable = "IDS_MSG_PROTOCOL_UNREADABLE";
inline constexpr const char* kKeyProtocolNoSection = "IDS_MSG_PROTOCOL_NOSECTION";
inline constexpr const char* kKeyProtocolProblems = "IDS_MSG_PROTOCOL_PROBLEMS";
inline constexpr const char* kKeyProtocolMissing = "IDS_MSG_PROTOCOL_MISSING";
inline constexpr const char* kKeyProtocolInvalid = "IDS_MSG_PROTOCOL_INVALID";
inline constexpr const char* kKeyProtocolTooLong = "IDS_MSG_PROTOCOL_TOOLONG";
inline constexpr const char* kKeyProtocolName = "IDS_MSG_PROTOCOL_NAME";
inline constexpr const char* kKeyProtocolImported = "IDS_MSG_PROTOCOL_IMPORTED";
inline constexpr const char* kKeyProtocolExported = "IDS_MSG_PROTOCOL_EXPORTED";
inline constexpr const char* kKeyProtocolNotSaved = "IDS_MSG_PROTOCOL_NOTSAVED";

// The label key of an RS-232 command row (its name in messages).
const char* CommandRowLabelKey(int row);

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

    // Page events. Those that take typed text return the refusal of a text the controller
    // cannot hold as typed; afterwards the view shows what the record holds.
    void OnControlTypeChanged(); // controlType holds the new item
    std::optional<PageMessage> OnNameLeft();
    // RS-232 events (the view holds the new state).
    void OnCharacterViewClicked();
    void OnBaudChanged();
    void OnLineFormatChanged();
    void OnRowTimingChanged(int row);
    std::optional<PageMessage> OnRowTextLeft(int row) { return WriteRow(row, false); }
    // The row's command is written first; a refused command sends no test.
    std::optional<PageMessage> OnRsTestClicked(int row);
    std::optional<PageMessage> WriteRow(int row, bool forced);
    // LAN events.
    std::optional<PageMessage> OnLanSaveClicked();
    void OnPictureTargetClicked();
    std::optional<PageMessage> OnInputLeft(int input); // 1-4
    std::optional<PageMessage> OnLanTestClicked(int row);

    // The protocol file; both act only while RS-232 is the selected type. Export writes what
    // the sub-page shows; the message says where or why not.
    std::optional<PageMessage> ExportProtocol(const std::string& path) const;
    // Import in two steps: what the file would bring, then (once the operator agreed) the
    // import itself, which writes what it read to the controller. The projector is named
    // after the file only when takeName; commands the file lacks stay as they are and
    // invalid tokens are left out. The message says what was imported from where.
    ProtocolImport PlanProtocolImport(const std::string& path) const;
    std::optional<PageMessage> ImportProtocol(const ProtocolImport& plan, bool takeName);
    // The question whether to name the projector after the file; none when the name would
    // not change.
    std::optional<PageMessage> NameQuestion(const ProtocolImport& plan) const;

private:
    void Write(const RecordChange& change) { m_session.WriteChange(change); }
    void WriteLineFormat();
    uint8_t TimingByte(int row);
    void ShowRow(int row);

    CDunvelProc& m_session;
    bool m_shown = false, m_rsShown = false, m_lanShown = false;
};

} // namespace talvo
