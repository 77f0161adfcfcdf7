/*
 * Builds the main form logic and the firmware page over the caller's event loop, with this object
 * as the view of both. It drives them through the same calls a click would make. It records each
 * question, warning, message and link notice they report, so that tests can count them.
 */
#include "utility/link/tests/HeadlessForm.h"

#include <algorithm>

#include "utility/link/DunvelFrame.h"

namespace talvo::testkit {

// m_logic is declared before m_page, so it already exists when the page is handed a reference to
// it.
CHeadlessForm::CHeadlessForm(CEventLoop& loop)
    : m_loop(loop), m_logic(loop, static_cast<IMainFormView*>(this)), m_page(m_logic, this) {
    // Tests leave the user's data folder alone; a test of the automatic backup names a folder.
    m_logic.SetBackupFolder(std::string());
    m_logic.Create();
}

CHeadlessForm::~CHeadlessForm() {
    // The counters and lists are declared after m_page, so they are destroyed before it and before
    // m_logic. Dropping both views first keeps any call made during that teardown from reaching
    // destroyed members of this object.
    m_page.SetView(nullptr);
    m_logic.SetView(nullptr);
}

void CHeadlessForm::ConnectSerial() {
    // Closing any earlier link first lets a test connect again without a stale session.
    Disconnect();
    m_logic.SetConnectionText(CMainFormLogic::kSerialEntry);
    m_logic.ClickConnect();
}

bool CHeadlessForm::ConnectNetwork(const std::string& address) {
    Disconnect();
    m_logic.SetConnectionText(address);
    m_logic.ClickConnect();
    // The connection box is disabled once a link has started, so an enabled box means the start
    // failed.
    return !m_logic.ConnectionBoxEnabled();
}

void CHeadlessForm::Disconnect() {
    Session().CloseLinks();
    Session().ClearSession();
}

bool CHeadlessForm::StartUpload(const std::string& path, std::chrono::milliseconds tick) {
    m_page.SetWatchdogPeriod(tick);
    if (!m_page.ChooseFile(path)) return false;
    m_page.ClickStart();
    // Remembered so that UploadFinished stays false for an upload that never began.
    m_uploadStarted = m_page.UploadRunning();
    return m_uploadStarted;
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
    // find, unlike operator[], adds nothing for a command that never timed out, and that command
    // reads as 0.
    return it == m_timeouts.end() ? 0 : it->second;
}

bool CHeadlessForm::AskYesNo(const std::string& message, const std::string&) {
    ++m_questions;
    m_questionTexts.push_back(message);
    return m_answer;
}

void CHeadlessForm::ShowInformation(const std::string& message, const std::string&) {
    m_informations.push_back(message);
}

void CHeadlessForm::ShowWarning(const std::string& message, const std::string&) {
    m_warnings.push_back(message);
}

void CHeadlessForm::ShowMessage(bool error, const std::string& message, const std::string& caption) {
    m_messages.push_back({error, message, caption});
}

void CHeadlessForm::ObserveMessage(MessageId message, uintptr_t wParam, intptr_t) {
    // wParam carries the command number; only its low byte is kept.
    if (message == RWM_DUNVEL__RXDATA) m_replies.push_back(static_cast<uint8_t>(wParam));
    if (message == RWM_DUNVEL__RXTIMEOUT) ++m_timeouts[static_cast<uint8_t>(wParam)];
}

} // namespace talvo::testkit
