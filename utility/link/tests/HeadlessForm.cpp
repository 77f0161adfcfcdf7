#include "utility/link/tests/HeadlessForm.h"

#include <algorithm>

#include "utility/link/DunvelFrame.h"

namespace talvo::testkit {

CHeadlessForm::CHeadlessForm(CEventLoop& loop) : m_loop(loop), m_logic(loop, this) {
    // Tests leave the user's data folder alone; a test of the automatic backup names a folder.
    m_logic.SetBackupFolder(std::string());
    m_logic.Create();
}

CHeadlessForm::~CHeadlessForm() {
    m_logic.SetView(nullptr);
}

void CHeadlessForm::ConnectSerial() {
    Disconnect();
    m_logic.SetConnectionText(CMainFormLogic::kSerialEntry);
    m_logic.ClickConnect();
}

bool CHeadlessForm::ConnectNetwork(const std::string& address) {
    Disconnect();
    m_logic.SetConnectionText(address);
    m_logic.ClickConnect();
    return !m_logic.ConnectionBoxEnabled();
}

void CHeadlessForm::Disconnect() {
    Session().CloseLinks();
    Session().ClearSession();
}

bool CHeadlessForm::StartUpload(CAtmegaFw& image, std::chrono::milliseconds tick) {
    CDunvelComm* serial = Session().SerialLink();
    if (!serial) return false;
    m_upload = std::make_unique<CFirmwareUpload>(image);
    m_uploadFinished = false;
    if (!m_upload->Start([serial](const uint8_t* bytes, int n) { return serial->Write(bytes, n); })) return false;
    m_logic.SetUploadRunning(true);
    Window()->SetTimer(kWatchdogTimerId, tick);
    return true;
}

CFirmwareUpload::State CHeadlessForm::UploadState() const {
    return m_upload ? m_upload->GetState() : CFirmwareUpload::State::Idle;
}

void CHeadlessForm::FinishUpload() {
    Window()->KillTimer(kWatchdogTimerId);
    m_logic.SetUploadRunning(false);
    m_uploadFinished = true;
    // A finished upload disconnects with a click of the connect button.
    if (m_upload->GetState() == CFirmwareUpload::State::Completed && Session().IsConnected()) m_logic.ClickConnect();
}

bool CHeadlessForm::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    // The loop checks pred after each piece of work; a light tick also catches changes made
    // by other threads (a simulator's counters) that post nothing.
    TimerId tick = m_loop.startTimer(std::chrono::milliseconds(5), true, [] {});
    bool met = m_loop.runUntil(pred, timeout);
    m_loop.stopTimer(tick);
    return met;
}

int CHeadlessForm::ReplyCount(uint8_t number) const {
    return static_cast<int>(std::count(m_replies.begin(), m_replies.end(), number));
}

int CHeadlessForm::TimeoutCount(uint8_t number) const {
    auto it = m_timeouts.find(number);
    return it == m_timeouts.end() ? 0 : it->second;
}

bool CHeadlessForm::AskYesNo(const std::string&, const std::string&) {
    ++m_questions;
    return m_answer;
}

void CHeadlessForm::ShowWarning(const std::string& message, const std::string&) {
    m_warnings.push_back(message);
}

void CHeadlessForm::FirmwareByteArrived(uint8_t byte) {
    if (m_upload && m_upload->IsRunning() && m_upload->OnAnswer(byte) != CFirmwareUpload::State::Running)
        FinishUpload();
}

void CHeadlessForm::ObserveMessage(MessageId message, uintptr_t wParam, intptr_t) {
    if (message == RWM_DUNVEL__RXDATA) m_replies.push_back(static_cast<uint8_t>(wParam));
    if (message == RWM_DUNVEL__RXTIMEOUT) ++m_timeouts[static_cast<uint8_t>(wParam)];
}

void CHeadlessForm::OtherMessage(MessageId message, uintptr_t wParam, intptr_t) {
    if (message == WM_TIMER && wParam == kWatchdogTimerId && m_upload) {
        if (m_upload->OnWatchdogTick() != CFirmwareUpload::State::Running) FinishUpload();
    }
}

} // namespace talvo::testkit
