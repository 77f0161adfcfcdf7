#include "utility/config/ProjectorForm.h"

#include <algorithm>

#include "common/Utf.h"
#include "utility/config/CommandText.h"
#include "utility/config/DisplayText.h"
#include "utility/config/ProjectorFields.h"

namespace talvo {

namespace {
ProjectorCommand RowCommand(int row) {
    return static_cast<ProjectorCommand>(row);
}
bool ValidRow(int row) {
    return row >= 0 && row < CProjectorFields::kCommandCount;
}
int ItemOrNone(int value, size_t items) {
    return value >= 0 && value < static_cast<int>(items) ? value : kNoItem;
}
} // namespace

bool CProjectorForm::LanPageVisible() const {
    return CProjectorFields(m_session.Record()).LanControl();
}

void CProjectorForm::ShowRecord() {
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
    m_rsShown = false;
    rs.asCharacters = fields.ShowAsCharacters();
    for (int row = 0; row < CProjectorFields::kCommandCount; ++row)
        rs.rows[static_cast<size_t>(row)].text =
            FormatCommandBytes(fields.Command(RowCommand(row)).bytes, rs.asCharacters);
    rs.line.baud = ItemOrNone(fields.BaudIndex(), CProjectorFields::kBaudTable.size());
    rs.line.dataBits = fields.DataBits() == 9 ? 1 : 0;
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
    lan.address = fields.LanAddress();
    lan.addressEmpty = lan.address == Ipv4{};
    lan.port = std::clamp<int>(fields.LanPort(), 1, 65535);
    char target = fields.PictureTarget();
    lan.video = target == '1' || target == '3';
    lan.audio = target == '2' || target == '3';
    m_lanShown = true;
}

void CProjectorForm::OnControlTypeChanged() {
    if (controlType != 0 && controlType != 1) return;
    Write(CProjectorFields(m_session.Record()).SetLanControl(controlType == 1));
    if (controlType == 1)
        ShowLanRecord();
    else
        ShowRsRecord();
}

void CProjectorForm::OnNameLeft() {
    CProjectorFields fields(m_session.Record());
    std::string text = CutToUtf16Units(name, CProjectorFields::kNameWidth - 1);
    // Leaving the box unchanged sends nothing, also for a name stored in another encoding.
    if (text == StoredTextForDisplay(fields.Name())) return;
    RecordChange change = fields.SetName(text);
    if (change.changed) Write(change);
}

void CProjectorForm::OnCharacterViewClicked() {
    Write(CProjectorFields(m_session.Record()).SetShowAsCharacters(rs.asCharacters));
    for (auto& row : rs.rows)
        row.text = FormatCommandBytes(ParseCommandText(row.text), rs.asCharacters);
}

void CProjectorForm::OnBaudChanged() {
    if (!m_rsShown) return;
    uint8_t index = rs.line.baud == kNoItem ? CProjectorFields::kNoBaud : static_cast<uint8_t>(rs.line.baud);
    Write(CProjectorFields(m_session.Record()).SetBaudIndex(index));
}

void CProjectorForm::WriteLineFormat() {
    // A box without selection keeps its bits as stored; the other bits of the byte stay too.
    uint8_t byte = m_session.Record().Byte(RecordBlock::PROJECTOR, CProjectorFields::kFormat);
    if (rs.line.dataBits != kNoItem) byte = static_cast<uint8_t>((byte & ~0x01) | (rs.line.dataBits & 0x01));
    if (rs.line.stopBits != kNoItem) byte = static_cast<uint8_t>((byte & ~0x06) | ((rs.line.stopBits & 0x03) << 1));
    if (rs.line.parity != kNoItem) byte = static_cast<uint8_t>((byte & ~0x18) | ((rs.line.parity & 0x03) << 3));
    Write(m_session.Record().StoreByte(RecordBlock::PROJECTOR, CProjectorFields::kFormat, byte));
}

void CProjectorForm::OnLineFormatChanged() {
    if (m_rsShown) WriteLineFormat();
}

uint8_t CProjectorForm::TimingByte(int row) {
    RsCommandEntry stored = CProjectorFields(m_session.Record()).Command(RowCommand(row));
    const RsRowView& view = rs.rows[static_cast<size_t>(row)];
    int count = view.count == kNoItem ? stored.sendCountCode : view.count;
    int interval = view.interval == kNoItem ? stored.intervalCode : view.interval;
    return static_cast<uint8_t>((count << 4) | (interval & 0x0F));
}

void CProjectorForm::OnRowTimingChanged(int row) {
    if (!m_rsShown || !ValidRow(row)) return;
    uint16_t at = CProjectorFields::CommandDistance(RowCommand(row));
    Write(m_session.Record().StoreByte(RecordBlock::PROJECTOR, at, TimingByte(row)));
}

void CProjectorForm::WriteRow(int row, bool forced) {
    if (!ValidRow(row)) return;
    CProjectorFields fields(m_session.Record());
    uint16_t at = CProjectorFields::CommandDistance(RowCommand(row));
    uint8_t timing = TimingByte(row);
    if (forced || timing != m_session.Record().Byte(RecordBlock::PROJECTOR, at))
        Write(m_session.Record().StoreByte(RecordBlock::PROJECTOR, at, timing));
    RecordChange change =
        fields.SetCommandBytes(RowCommand(row), ParseCommandText(rs.rows[static_cast<size_t>(row)].text));
    if (forced || change.changed) Write(change);
}

void CProjectorForm::OnRsTestClicked(int row) {
    if (!ValidRow(row)) return;
    WriteRow(row, false);
    m_session.SendProjectorTest(kProjectorActions[static_cast<size_t>(row)]);
}

void CProjectorForm::OnLanSaveClicked() {
    Ipv4 address = lan.addressEmpty ? Ipv4{} : lan.address;
    Write(CProjectorFields(m_session.Record()).SetLan(address, static_cast<uint16_t>(std::clamp(lan.port, 1, 65535))));
}

void CProjectorForm::OnPictureTargetClicked() {
    char digit = lan.video && lan.audio ? '3' : lan.audio ? '2' : lan.video ? '1' : '0';
    Write(CProjectorFields(m_session.Record()).SetPictureTarget(digit));
}

void CProjectorForm::OnInputLeft(int input) {
    if (input < 1 || input > 4) return;
    std::u16string wide = Utf8ToUtf16(lan.inputs[static_cast<size_t>(input - 1)]);
    std::string code(2, '\0');
    for (size_t i = 0; i < 2 && i < wide.size(); ++i)
        code[i] = static_cast<char>(wide[i] & 0xFF);
    RecordChange change = CProjectorFields(m_session.Record()).SetInputCode(input, code);
    if (change.changed) Write(change);
}

void CProjectorForm::OnLanTestClicked(int row) {
    if (!ValidRow(row)) return;
    if (row >= 2 && row <= 5) OnInputLeft(row - 1);
    m_session.SendProjectorTest(kProjectorActions[static_cast<size_t>(row)]);
}

bool CProjectorForm::ExportProtocol(const std::string& path) const {
    if (controlType != 0) return false;
    ProtocolFileContent content;
    content.line = rs.line;
    for (size_t row = 0; row < rs.rows.size(); ++row)
        content.commands[row] = rs.rows[row].text;
    return WriteProtocolFile(path, content);
}

bool CProjectorForm::ImportProtocol(const std::string& path) {
    if (controlType != 0) return false;
    ProtocolFileContent content;
    content.line = rs.line;
    if (!ReadProtocolFile(path, content)) return false;
    CProjectorFields fields(m_session.Record());
    RecordChange nameChange = fields.SetName(ProjectorNameFromPath(path));
    name = StoredTextForDisplay(fields.Name());
    rs.line = content.line;
    for (size_t row = 0; row < rs.rows.size(); ++row)
        rs.rows[row].text = content.commands[row];
    rs.asCharacters = false;
    RecordChange flags = fields.SetShowAsCharacters(false);

    Write(nameChange);
    Write(flags);
    uint8_t baud = rs.line.baud == kNoItem ? CProjectorFields::kNoBaud : static_cast<uint8_t>(rs.line.baud);
    Write(fields.SetBaudIndex(baud));
    WriteLineFormat();
    for (int row = 0; row < CProjectorFields::kCommandCount; ++row)
        WriteRow(row, true);
    return true;
}

} // namespace talvo
