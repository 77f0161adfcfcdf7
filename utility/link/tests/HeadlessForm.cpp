#include "utility/link/tests/HeadlessForm.h"

#include <algorithm>

#include "utility/link/DunvelFrame.h"

namespace talvo::testkit {

CHeadlessForm::CHeadlessForm(CEventLoop& loop)
    : m_loop(loop),
      m_window(CMessageWindow::Create(loop, [this](MessageId m, uintptr_t w, intptr_t l) { Handle(m, w, l); })),
      m_session(m_window), m_router(m_session) {}

CHeadlessForm::~CHeadlessForm() {
    m_window->Destroy();
    m_session.CloseLinks();
    m_session.ClearSession();
}

void CHeadlessForm::ConnectSerial() {
    m_session.OpenSerial();
    m_session.SerialLink()->SearchNextPort(1, 1);
}

bool CHeadlessForm::ConnectNetwork(const std::string& address) {
    if (!m_session.OpenNetwork(address)) return false;
    m_session.NetworkLink()->RequestConnection();
    return true;
}

void CHeadlessForm::Disconnect() {
    m_session.CloseLinks();
    m_session.ClearSession();
}

bool CHeadlessForm::StartUpload(CAtmegaFw& image, std::chrono::milliseconds tick) {
    CDunvelComm* serial = m_session.SerialLink();
    if (!serial) return false;
    m_upload = std::make_unique<CFirmwareUpload>(image);
    m_uploadFinished = false;
    if (!m_upload->Start([serial](const uint8_t* bytes, int n) { return serial->Write(bytes, n); })) return false;
    m_router.SetUploadRunning(true);
    m_window->SetTimer(kWatchdogTimerId, tick);
    return true;
}

CFirmwareUpload::State CHeadlessForm::UploadState() const {
    return m_upload ? m_upload->GetState() : CFirmwareUpload::State::Idle;
}

void CHeadlessForm::FinishUpload() {
    m_window->KillTimer(kWatchdogTimerId);
    m_router.SetUploadRunning(false);
    m_uploadFinished = true;
    if (m_upload->GetState() == CFirmwareUpload::State::Completed) Disconnect();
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

void CHeadlessForm::Handle(MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (m_router.Handle(message, wParam, lParam)) return;
    if (message == RWM_DUNVEL__RXDATA) {
        const uint8_t number = static_cast<uint8_t>(wParam);
        m_replies.push_back(number);
        if (number == DEF_DUNVEL_CMD_READALL && m_session.MarkConnected()) {
            ++m_connections;
            m_session.CompleteMacAddress();
        } else if (number == DEF_DUNVEL_CMD_FACTORYRESET && m_session.IsConnected()) {
            Disconnect();
        }
    } else if (message == RWM_DUNVEL__RXTIMEOUT) {
        ++m_timeouts[static_cast<uint8_t>(wParam)];
    } else if (message == RWM_ATMEGAFW__RXDATA && m_upload && m_upload->IsRunning()) {
        if (m_upload->OnAnswer(static_cast<uint8_t>(lParam)) != CFirmwareUpload::State::Running) FinishUpload();
    } else if (message == WM_TIMER && wParam == kWatchdogTimerId && m_upload) {
        if (m_upload->OnWatchdogTick() != CFirmwareUpload::State::Running) FinishUpload();
    }
}

} // namespace talvo::testkit
