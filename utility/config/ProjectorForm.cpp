/*
 * Turns events of the projector page into record changes and refreshes the page's view structures
 * from the record. Each Show method rebuilds a view from CProjectorFields over the session's
 * record and clears its shown flag while it does so. The change handlers write one field at a time
 * through Write, which hands each RecordChange to the session. Typed text (the name, input codes
 * and command rows) is checked first, stored only when it passes, and then replaced by what the
 * record holds. Protocol import has two steps: PlanProtocolImport only reads and checks the file,
 * and ImportProtocol writes the plan's content to the record.
 */
#include "utility/config/ProjectorForm.h"

#include <algorithm>

#include "common/Utf.h"
#include "utility/config/CommandText.h"
#include "utility/config/DisplayText.h"
#include "utility/config/ProjectorFields.h"

namespace talvo {

namespace {
// Rows follow the order of ProjectorCommand, so row 0 is PowerOn and row 7 is PictureShow; callers
// check the row with ValidRow first.
ProjectorCommand RowCommand(int row) {
    return static_cast<ProjectorCommand>(row);
}
// Bounds every row index used on the 8-element row arrays and the label keys.
bool ValidRow(int row) {
    return row >= 0 && row < CProjectorFields::kCommandCount;
}
// Maps a stored code to a box selection, and a code outside the box's item count shows as no
// selection. For example, baud index 255 against 14 table rates gives kNoItem.
int ItemOrNone(int value, size_t items) {
    return value >= 0 && value < static_cast<int>(items) ? value : kNoItem;
}

// Label keys in row order; their field names head the refusals and the import question.
const char* const kRowLabelKeys[8] = {"IDC_PROJRS_STATIC_PON", "IDC_PROJRS_STATIC_POFF", "IDC_PROJRS_STATIC_IN1",
                                      "IDC_PROJRS_STATIC_IN2", "IDC_PROJRS_STATIC_IN3",  "IDC_PROJRS_STATIC_IN4",
                                      "IDC_PROJRS_STATIC_CUT", "IDC_PROJRS_STATIC_SHOW"};
const char* const kInputLabelKeys[4] = {"IDC_PROJPL_STATIC_IN1", "IDC_PROJPL_STATIC_IN2", "IDC_PROJPL_STATIC_IN3",
                                        "IDC_PROJPL_STATIC_IN4"};

// Quotes each token and joins them with commas, so tokens ab and c give "ab", "c"; an empty list
// gives an empty string.
std::string QuotedList(const std::vector<std::string>& tokens) {
    std::string text;
    for (const std::string& token : tokens)
        text += (text.empty() ? "\"" : ", \"") + token + "\"";
    return text;
}

// The refusal of a command text that cannot be sent as typed; none for a valid one.
std::optional<PageMessage> CommandRefusal(int row, const CommandCheck& check) {
    // Only reached with a valid row, since it indexes the label table. Invalid tokens are reported
    // before length, so a command with both problems gets only the invalid-token message.
    const std::string name = FieldName(kRowLabelKeys[row]);
    if (!check.invalidTokens.empty())
        return MessageFrom(kKeyCommandInvalid, name.c_str(), QuotedList(check.invalidTokens).c_str());
    if (check.TooLong())
        return MessageFrom(kKeyCommandTooLong, name.c_str(), static_cast<int>(check.bytes.size()),
                           static_cast<int>(kMaxCommandTokens));
    return std::nullopt;
}
} // namespace

// Out-of-range rows get an empty key instead of a read past the table.
const char* CommandRowLabelKey(int row) {
    return ValidRow(row) ? kRowLabelKeys[row] : "";
}

// Rows whose key the file held under neither its main name nor its alternate name.
std::vector<int> ProtocolImport::MissingRows() const {
    std::vector<int> rows;
    for (int row = 0; row < 8; ++row)
        if (!present[static_cast<size_t>(row)]) rows.push_back(row);
    return rows;
}

// An absent row is never counted here, although its check was made on empty text.
std::vector<int> ProtocolImport::InvalidRows() const {
    std::vector<int> rows;
    for (int row = 0; row < 8; ++row)
        if (present[static_cast<size_t>(row)] && !checks[static_cast<size_t>(row)].Valid()) rows.push_back(row);
    return rows;
}

// Only the read result decides this; missing or invalid commands do not refuse a file, they only
// lead to Question.
std::optional<PageMessage> ProtocolImport::Refusal() const {
    if (result == ProtocolRead::Unreadable) return MessageFrom(kKeyProtocolUnreadable, path.c_str());
    if (result == ProtocolRead::NoSection) return MessageFrom(kKeyProtocolNoSection, path.c_str(), kProtocolSection);
    return std::nullopt;
}

// Each problem becomes one line starting with "- ". Missing rows come first, then invalid rows,
// and a row with both bad tokens and too many bytes adds two lines.
PageMessage ProtocolImport::Question() const {
    std::string lines;
    auto add = [&lines](const std::string& line) { lines += (lines.empty() ? "" : "\n") + ("- " + line); };
    for (int row : MissingRows())
        add(FormatText(kKeyProtocolMissing, FieldName(kRowLabelKeys[row]).c_str(), CommandKey(row)));
    for (int row : InvalidRows()) {
        const CommandCheck& check = checks[static_cast<size_t>(row)];
        const std::string name = FieldName(kRowLabelKeys[row]);
        if (!check.invalidTokens.empty())
            add(FormatText(kKeyProtocolInvalid, name.c_str(), QuotedList(check.invalidTokens).c_str()));
        if (check.TooLong())
            add(FormatText(kKeyProtocolTooLong, name.c_str(), static_cast<int>(check.bytes.size()),
                           static_cast<int>(kMaxCommandTokens)));
    }
    return MessageFrom(kKeyProtocolProblems, path.c_str(), lines.c_str());
}

// Follows the stored LAN flag, not controlType.
bool CProjectorForm::LanPageVisible() const {
    return CProjectorFields(m_session.Record()).LanControl();
}

void CProjectorForm::ShowRecord() {
    // m_shown is false while the common fields are refilled. controlType becomes 1 for a LAN
    // record and 0 otherwise, and then only the sub-page that the record uses is refilled.
    CProjectorFields fields(m_session.Record());
    m_shown = false;
    controlType = fields.LanControl() ? 1 : 0;
    name = StoredTextForDisplay(fields.Name());
    m_shown = true;
    if (fields.LanControl())
        ShowLanRecord();
    else
        ShowRsRecord();
}

void CProjectorForm::ShowRsRecord() {
    CProjectorFields fields(m_session.Record());
    // m_rsShown stays false during the refill, so OnBaudChanged, OnLineFormatChanged and
    // OnRowTimingChanged write nothing for selections this refill makes.
    m_rsShown = false;
    // Set before the texts, because it decides whether command bytes are formatted as characters.
    rs.asCharacters = fields.ShowAsCharacters();
    for (int row = 0; row < CProjectorFields::kCommandCount; ++row)
        rs.rows[static_cast<size_t>(row)].text =
            FormatCommandBytes(fields.Command(RowCommand(row)).bytes, rs.asCharacters);
    rs.line.baud = ItemOrNone(fields.BaudIndex(), CProjectorFields::kBaudTable.size());
    rs.line.dataBits = fields.DataBits() == 9 ? 1 : 0;
    // Codes without an item show as no selection. Examples are parity code 3 against three items,
    // or an interval code above 9 against ten items.
    rs.line.parity = ItemOrNone(fields.ParityCode(), kParityItems.size());
    rs.line.stopBits = ItemOrNone(fields.StopBitsCode(), kStopBitItems.size());
    for (int row = 0; row < CProjectorFields::kCommandCount; ++row) {
        RsCommandEntry entry = fields.Command(RowCommand(row));
        rs.rows[static_cast<size_t>(row)].count = ItemOrNone(entry.sendCountCode, kSendCountItems.size());
        rs.rows[static_cast<size_t>(row)].interval = ItemOrNone(entry.intervalCode, kIntervalItems.size());
    }
    m_rsShown = true;
}

void CProjectorForm::ShowLanRecord() {
    CProjectorFields fields(m_session.Record());
    m_lanShown = false;
    for (int input = 1; input <= 4; ++input)
        lan.inputs[static_cast<size_t>(input - 1)] = StoredTextForDisplay(fields.InputCode(input).c_str());
    lan.address = Ipv4Text(fields.LanAddress());
    // A stored port of 0 shows as 1, since the box holds 1-65535.
    lan.port = std::clamp<int>(fields.LanPort(), 1, 65535);
    // '3' ticks both boxes, '1' ticks video only and '2' audio only; '0' or any other byte ticks
    // neither.
    char target = fields.PictureTarget();
    lan.video = target == '1' || target == '3';
    lan.audio = target == '2' || target == '3';
    m_lanShown = true;
}

void CProjectorForm::OnControlTypeChanged() {
    // kNoItem or any other item is ignored without a write.
    if (controlType != 0 && controlType != 1) return;
    // The flag is written before the refill, so the refill reads the new type.
    Write(CProjectorFields(m_session.Record()).SetLanControl(controlType == 1));
    if (controlType == 1)
        ShowLanRecord();
    else
        ShowRsRecord();
}

std::optional<PageMessage> CProjectorForm::OnNameLeft() {
    CProjectorFields fields(m_session.Record());
    // Leaving the box unchanged sends nothing, also for a name stored in another encoding.
    if (name == StoredTextForDisplay(fields.Name())) return std::nullopt;
    // Checked against the 20-byte name field.
    std::optional<PageMessage> refusal = CheckTextField("IDC_PROJ_STATIC_NAME", name, CProjectorFields::kNameWidth);
    if (!refusal) {
        RecordChange change = fields.SetName(name);
        if (change.changed) Write(change);
    }
    // Also runs after a refusal, so a refused name in the box is replaced by the stored one.
    name = StoredTextForDisplay(fields.Name());
    return refusal;
}

void CProjectorForm::OnCharacterViewClicked() {
    // After the flag is written, every row is reformatted from the record, so row text that was
    // typed but not stored is replaced.
    Write(CProjectorFields(m_session.Record()).SetShowAsCharacters(rs.asCharacters));
    for (int row = 0; row < CProjectorFields::kCommandCount; ++row)
        ShowRow(row);
}

void CProjectorForm::ShowRow(int row) {
    const CProjectorFields fields(m_session.Record());
    // The box shows the stored bytes, not the typed text.
    rs.rows[static_cast<size_t>(row)].text = FormatCommandBytes(fields.Command(RowCommand(row)).bytes, rs.asCharacters);
}

void CProjectorForm::OnBaudChanged() {
    if (!m_rsShown) return;
    // No selection stores 255, which ShowRsRecord shows as no selection again.
    uint8_t index = rs.line.baud == kNoItem ? CProjectorFields::kNoBaud : static_cast<uint8_t>(rs.line.baud);
    Write(CProjectorFields(m_session.Record()).SetBaudIndex(index));
}

void CProjectorForm::WriteLineFormat() {
    // A box without selection keeps its bits as stored; the other bits of the byte stay too.
    uint8_t byte = m_session.Record().Byte(RecordBlock::PROJECTOR, CProjectorFields::kFormat);
    // From a stored 0x00, data bits item 1, stop bits item 2 and parity item 1 give 0x01 | 0x04 |
    // 0x08 = 0x0D.
    if (rs.line.dataBits != kNoItem) byte = static_cast<uint8_t>((byte & ~0x01) | (rs.line.dataBits & 0x01));
    if (rs.line.stopBits != kNoItem) byte = static_cast<uint8_t>((byte & ~0x06) | ((rs.line.stopBits & 0x03) << 1));
    if (rs.line.parity != kNoItem) byte = static_cast<uint8_t>((byte & ~0x18) | ((rs.line.parity & 0x03) << 3));
    Write(m_session.Record().StoreByte(RecordBlock::PROJECTOR, CProjectorFields::kFormat, byte));
}

void CProjectorForm::OnLineFormatChanged() {
    if (m_rsShown) WriteLineFormat();
}

// The count goes in the high nibble and the interval in the low one, and a box without selection
// keeps its stored code. For example, count 2 and interval 3 give 0x23.
uint8_t CProjectorForm::TimingByte(int row) {
    RsCommandEntry stored = CProjectorFields(m_session.Record()).Command(RowCommand(row));
    const RsRowView& view = rs.rows[static_cast<size_t>(row)];
    int count = view.count == kNoItem ? stored.sendCountCode : view.count;
    int interval = view.interval == kNoItem ? stored.intervalCode : view.interval;
    return static_cast<uint8_t>((count << 4) | (interval & 0x0F));
}

void CProjectorForm::OnRowTimingChanged(int row) {
    if (!m_rsShown || !ValidRow(row)) return;
    // The timing byte is byte 0 of the row's 21-byte entry, so row 2 is at 38 + 21 * 2 = 80.
    uint16_t at = CProjectorFields::CommandDistance(RowCommand(row));
    Write(m_session.Record().StoreByte(RecordBlock::PROJECTOR, at, TimingByte(row)));
}

std::optional<PageMessage> CProjectorForm::WriteRow(int row, bool forced) {
    if (!ValidRow(row)) return std::nullopt;
    CProjectorFields fields(m_session.Record());
    uint16_t at = CProjectorFields::CommandDistance(RowCommand(row));
    uint8_t timing = TimingByte(row);
    // forced writes even an unchanged timing byte; otherwise only a differing one is written.
    if (forced || timing != m_session.Record().Byte(RecordBlock::PROJECTOR, at))
        Write(m_session.Record().StoreByte(RecordBlock::PROJECTOR, at, timing));
    // Only a command that can be sent as typed is stored; the box then shows the record.
    const CommandCheck check = CheckCommandText(rs.rows[static_cast<size_t>(row)].text);
    std::optional<PageMessage> refusal = CommandRefusal(row, check);
    if (!refusal) {
        RecordChange change = fields.SetCommandBytes(RowCommand(row), check.bytes);
        // forced writes unchanged bytes too, so an import sends every present row to the
        // controller.
        if (forced || change.changed) Write(change);
    }
    // Also runs after a refusal, so the refused text is replaced by the stored command.
    ShowRow(row);
    return refusal;
}

std::optional<PageMessage> CProjectorForm::OnRsTestClicked(int row) {
    if (!ValidRow(row)) return std::nullopt;
    std::optional<PageMessage> refusal = WriteRow(row, false);
    // The test sends the row's action from kProjectorActions.
    if (!refusal) m_session.SendProjectorTest(kProjectorActions[static_cast<size_t>(row)]);
    return refusal;
}

std::optional<PageMessage> CProjectorForm::OnLanSaveClicked() {
    Ipv4 address{};
    std::optional<PageMessage> refusal = CheckAddress("IDC_PROJPL_STATIC_IPADDR", lan.address, &address);
    // A refused address stays in the box to be corrected; a saved one shows as stored.
    if (refusal) return refusal;
    // A refused address has already returned, so the port is not saved either; the port is clamped
    // to 1-65535 as it is stored.
    Write(CProjectorFields(m_session.Record()).SetLan(address, static_cast<uint16_t>(std::clamp(lan.port, 1, 65535))));
    ShowLanRecord();
    return std::nullopt;
}

void CProjectorForm::OnPictureTargetClicked() {
    // Video and audio give '3', audio alone gives '2', video alone gives '1' and neither gives
    // '0'.
    char digit = lan.video && lan.audio ? '3' : lan.audio ? '2' : lan.video ? '1' : '0';
    Write(CProjectorFields(m_session.Record()).SetPictureTarget(digit));
}

std::optional<PageMessage> CProjectorForm::OnInputLeft(int input) {
    if (input < 1 || input > 4) return std::nullopt;
    const std::string& typed = lan.inputs[static_cast<size_t>(input - 1)];
    CProjectorFields fields(m_session.Record());
    // The PJLink input parameter is two ASCII characters; anything else cannot be stored.
    bool ascii = typed.size() <= 2;
    // An empty code passes and is stored empty. Every byte outside 0x21-0x7E fails, including a
    // space and any byte from 0x80, whether char is signed or not.
    for (char c : typed)
        ascii = ascii && c > 0x20 && c < 0x7F;
    std::optional<PageMessage> refusal;
    if (!ascii) {
        refusal = MessageFrom(kKeyInputCodeInvalid, FieldName(kInputLabelKeys[input - 1]).c_str(), typed.c_str());
    } else {
        RecordChange change = fields.SetInputCode(input, typed);
        if (change.changed) Write(change);
    }
    // Also runs after a refusal, so the box ends with the stored code; typed refers to this same
    // slot and is not used after this line.
    lan.inputs[static_cast<size_t>(input - 1)] = StoredTextForDisplay(fields.InputCode(input).c_str());
    return refusal;
}

std::optional<PageMessage> CProjectorForm::OnLanTestClicked(int row) {
    if (!ValidRow(row)) return std::nullopt;
    // Rows 2-5 are inputs 1-4. The input is saved first, and a refused code returns before the
    // test is sent.
    if (row >= 2 && row <= 5)
        if (std::optional<PageMessage> refusal = OnInputLeft(row - 1)) return refusal;
    m_session.SendProjectorTest(kProjectorActions[static_cast<size_t>(row)]);
    return std::nullopt;
}

std::optional<PageMessage> CProjectorForm::ExportProtocol(const std::string& path) const {
    // Only works for RS-232; any other controlType returns no message at all.
    if (controlType != 0) return std::nullopt;
    ProtocolFileContent content;
    // The file gets the view's selections and texts as shown, including row text that was typed
    // but not stored.
    content.line = rs.line;
    for (size_t row = 0; row < rs.rows.size(); ++row)
        content.commands[row] = rs.rows[row].text;
    if (!WriteProtocolFile(path, content)) return MessageFrom(kKeyProtocolNotSaved, path.c_str());
    return InformationFrom(kKeyProtocolExported, path.c_str());
}

ProtocolImport CProjectorForm::PlanProtocolImport(const std::string& path) const {
    ProtocolImport plan;
    plan.path = path;
    // Reading starts from the current line selection, so SERIAL_INFO fields that match no item
    // keep the current boxes.
    ProtocolFileRead read = ReadProtocolFileForImport(path, rs.line);
    plan.result = read.result;
    plan.content = read.content;
    plan.present = read.present;
    // Every row is checked, absent ones on empty text; InvalidRows skips those.
    for (size_t row = 0; row < plan.checks.size(); ++row)
        plan.checks[row] = CheckCommandText(plan.content.commands[row]);
    plan.fileName = ProjectorNameFromPath(path);
    return plan;
}

std::optional<PageMessage> CProjectorForm::NameQuestion(const ProtocolImport& plan) const {
    const std::string current = StoredTextForDisplay(CProjectorFields(m_session.Record()).Name());
    // No question is asked when the file gives no name or the same name as the one displayed.
    if (plan.fileName.empty() || plan.fileName == current) return std::nullopt;
    return MessageFrom(kKeyProtocolName, plan.fileName.c_str(), current.c_str());
}

std::optional<PageMessage> CProjectorForm::ImportProtocol(const ProtocolImport& plan, bool takeName) {
    // Outside RS-232, or for a refused plan, nothing is written and the plan's refusal, if any, is
    // returned.
    if (controlType != 0 || plan.Refusal()) return plan.Refusal();
    CProjectorFields fields(m_session.Record());
    if (takeName) Write(fields.SetName(plan.fileName));
    name = StoredTextForDisplay(fields.Name());
    rs.line = plan.content.line;
    // The character view is switched off before the rows, because the texts below are built as
    // non-characters and ShowRow in WriteRow formats with rs.asCharacters.
    rs.asCharacters = false;
    Write(fields.SetShowAsCharacters(false));
    uint8_t baud = rs.line.baud == kNoItem ? CProjectorFields::kNoBaud : static_cast<uint8_t>(rs.line.baud);
    Write(fields.SetBaudIndex(baud));
    // Writes the file's data, stop and parity selections; a box without selection keeps its stored
    // bits.
    WriteLineFormat();
    int imported = 0;
    for (int row = 0; row < CProjectorFields::kCommandCount; ++row) {
        const size_t r = static_cast<size_t>(row);
        if (!plan.present[r]) {
            ShowRow(row); // a command the file lacks stays as it is
            continue;
        }
        // What can be sent of it: its valid tokens, at most 19 of them.
        std::vector<uint8_t> bytes = plan.checks[r].bytes;
        // Capping at 19 keeps WriteRow from refusing an over-long command, so a 25-byte command is
        // stored as its first 19 bytes.
        if (bytes.size() > kMaxCommandTokens) bytes.resize(kMaxCommandTokens);
        rs.rows[r].text = FormatCommandBytes(bytes, false);
        // forced also writes the timing byte, taken from the row's boxes or from the stored codes,
        // even when it is unchanged.
        WriteRow(row, true);
        ++imported;
    }
    // imported counts only present rows, so a file with six of the eight keys reports 6.
    return InformationFrom(kKeyProtocolImported, plan.path.c_str(), imported);
}

} // namespace talvo
