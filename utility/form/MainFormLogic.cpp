#include "utility/form/MainFormLogic.h"

#include <strings.h>

#include <algorithm>

#include "common/LanguageText.h"
#include "common/SafeFormat.h"
#include "utility/config/ConfigTransfer.h"
#include "utility/form/SerialAccess.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/PortRegistry.h"

namespace talvo {

namespace {
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string PortName(int number) {
    const std::string device = CPortRegistry::Instance().DevicePath(number);
    return device.empty() ? SafeFormat("COM%d", number) : SafeFormat("COM%d (%s)", number, device.c_str());
}

std::string PortNames(const std::vector<int>& numbers) {
    std::string text;
    for (int number : numbers)
        text += (text.empty() ? "" : ", ") + PortName(number);
    return text;
}
} // namespace

CMainFormLogic::CMainFormLogic(IDispatcher& dispatcher, IMainFormView* view)
    : m_view(view),
      m_window(CMessageWindow::Create(dispatcher, [this](MessageId m, uintptr_t w, intptr_t l) { Handle(m, w, l); })),
      m_session(m_window), m_router(m_session), m_backupFolder(AutomaticBackupFolder()) {}

CMainFormLogic::~CMainFormLogic() {
    m_window->Destroy();
    m_session.CloseLinks();
    m_session.ClearSession();
}

void CMainFormLogic::Create(const std::optional<std::string>& address) {
    m_entries = {kSerialEntry};
    m_connectionText = kSerialEntry;
    if (address && !address->empty()) {
        m_entries.push_back(*address);
        m_connectionText = *address;
        m_window->PostCall([this] { ClickConnect(); });
    }
    Changed();
}

void CMainFormLogic::SetFormEnabled(bool enabled) {
    if (m_formEnabled == enabled) return;
    m_formEnabled = enabled;
    Changed();
}

bool CMainFormLogic::ConfirmPendingEdits() {
    if (!m_pendingEdits || !m_session.IsConnected()) return true;
    const std::vector<std::string> sections = m_pendingEdits->PendingSections();
    if (sections.empty()) return true;
    std::string names;
    for (const std::string& section : sections)
        names += (names.empty() ? "" : "\n") + ("- " + section);
    const std::string text = FormatText(kKeyPendingEdits, names.c_str());
    const bool apply = m_view && m_view->AskApplyOrDiscard(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
    // The connection may have ended behind the question: nothing is left to apply then.
    if (!m_session.IsConnected() || !m_pendingEdits) return true;
    if (apply) return m_pendingEdits->ApplyPending();
    m_pendingEdits->DiscardPending();
    return true;
}

void CMainFormLogic::ClickConnect() {
    if (!m_formEnabled) return;
    if (m_session.IsConnected() && !ConfirmPendingEdits()) return;
    m_pendingFactoryReset = false;
    if (m_session.IsConnected()) {
        Disconnect();
        return;
    }
    // A click takes over from a factory reset that is still waiting for its acknowledgement.
    m_window->KillTimer(kFactoryResetTimerId);
    m_resetSent = false;
    if (CDunvelComm* serial = m_session.SerialLink()) {
        if (!serial->IsSearching()) return;
        CancelLink();
        return;
    }
    if (m_session.NetworkLink()) {
        CancelLink();
        return;
    }
    const std::string text = m_connectionText;
    if (EqualIgnoringCase(text, kSerialEntry)) {
        m_connectionBoxEnabled = false;
        StartSerialSearch();
        ReportSerialAccess();
        return;
    }
    if (std::none_of(m_entries.begin(), m_entries.end(),
                     [&](const std::string& entry) { return EqualIgnoringCase(entry, text); }))
        m_entries.push_back(text);
    if (m_session.OpenNetwork(text)) {
        m_connectionBoxEnabled = false;
        m_networkAddress = text;
        m_noAnswerAsked = false;
        m_refusedSlot = -1;
        SetStatus(kKeyNetworkSearch);
        m_session.NetworkLink()->RequestConnection();
        m_window->SetTimer(kNetworkAnswerTimerId, std::chrono::milliseconds(kNetworkAnswerMs));
    }
    // A failed start keeps its link object: the next click only removes it.
    Changed();
}

void CMainFormLogic::Disconnect() {
    m_window->KillTimer(kFactoryResetTimerId);
    m_window->KillTimer(kStatusPollTimerId);
    m_connectionBoxEnabled = true;
    m_notAnswering = false;
    m_session.CloseLinks();
    m_session.ClearSession();
    RefreshEnableState();
    // The disconnect text stays for two seconds after the refresh has cleared the line.
    SetStatus(kKeyDisconnect);
    m_window->SetTimer(kStatusClearTimerId, std::chrono::milliseconds(kStatusClearMs));
    Changed();
}

void CMainFormLogic::CancelLink() {
    m_window->KillTimer(kNetworkAnswerTimerId);
    m_connectionBoxEnabled = true;
    m_session.CloseLinks();
    m_session.ClearSession();
    SetStatus("");
    Changed();
}

std::string CMainFormLogic::SaveSettingsBackup() {
    if (m_backupFolder.empty()) return std::string();
    std::string saved = BackupConnectedController(m_session, m_backupFolder);
    if (!saved.empty()) m_lastBackup = saved;
    return saved;
}

void CMainFormLogic::SendFactoryReset() {
    m_resetSent = true;
    m_session.SendFactoryReset();
    m_window->SetTimer(kFactoryResetTimerId, std::chrono::milliseconds(kFactoryResetWaitMs));
}

bool CMainFormLogic::ConfirmAndSendFactoryReset() {
    if (!m_view || !m_view->AskYesNo(TextBeforeLastBreak(kKeyFactoryResetQuestion),
                                     TextAfterLastBreak(kKeyFactoryResetQuestion)))
        return false;
    // The answer may have come after the connection ended behind the question.
    if (!m_session.IsConnected()) return false;
    // The controller's settings are gone after the reset; keep a copy the operator can import.
    m_resetBackup = SaveSettingsBackup();
    if (m_resetBackup.empty() && !m_backupFolder.empty()) {
        const std::string text = FormatText(kKeyFactoryResetNoBackup, m_backupFolder.c_str());
        if (!m_view->AskYesNo(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text))) return false;
        if (!m_session.IsConnected()) return false;
    }
    SendFactoryReset();
    return true;
}

void CMainFormLogic::ClickFactoryReset() {
    if (!m_formEnabled) return;
    if (m_session.IsConnected()) {
        ConfirmAndSendFactoryReset();
        return;
    }
    m_pendingFactoryReset = true;
    m_connectionBoxEnabled = false;
    StartSerialSearch();
    ReportSerialAccess();
}

void CMainFormLogic::StartSerialSearch() {
    m_session.OpenSerial();
    m_session.SerialLink()->SearchNextPort(1, 1);
    SetStatus(kKeySearch);
    Changed();
}

void CMainFormLogic::ReportSerialAccess() {
    if (!m_view) return;
    std::vector<uint8_t> numbers;
    CPortRegistry& registry = CPortRegistry::Instance();
    registry.Enumerate(numbers);
    std::vector<std::string> paths;
    for (uint8_t number : numbers)
        paths.push_back(registry.DevicePath(number));
    const SerialCredentials who = m_credentials();
    SerialAccessProblem problem = FindDeniedDevices(paths, who);
    if (problem.Empty()) return;
    const std::string devices = DeniedDeviceList(problem);
    // Without a group that grants access (devices of root alone) only the administrator helps.
    const std::string text =
        problem.groups.empty()
            ? FormatText(kKeySerialAccessAdmin, devices.c_str())
            : FormatText(kKeySerialAccess, devices.c_str(), GroupList(problem, ", ").c_str(),
                         GroupList(problem, ",").c_str(), who.userName.c_str());
    m_view->ShowWarning(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
}

void CMainFormLogic::RefreshEnableState() {
    SetStatus("");
    m_window->KillTimer(kStatusClearTimerId);
    if (m_view) m_view->EnableStateRefreshed();
    // After a disconnect the firmware page forgets the controller's version; on a connect
    // the connect step has refreshed it already.
    if (m_firmwarePage && !m_session.IsConnected() && !UploadRunning()) m_firmwarePage->RefreshInfo();
    // A connected controller is named on the status line.
    if (m_session.IsConnected()) SetStatus(m_notAnswering ? kKeyNotAnswering : kKeyConnected);
    Changed();
}

std::string CMainFormLogic::PortText() const {
    const CDunvelComm* serial = m_session.SerialLink();
    if (!serial) return std::string();
    const std::string device = CPortRegistry::Instance().DevicePath(serial->PortNumber());
    if (device.empty()) return std::string();
    return SafeFormat("COM%d \u2014 %s", serial->PortNumber(), device.c_str());
}

std::string CMainFormLogic::LinkText() const {
    if (const CDunvelComm* serial = m_session.SerialLink()) return PortName(serial->PortNumber());
    if (m_session.NetworkLink()) return m_networkAddress;
    return std::string();
}

std::string CMainFormLogic::StatusText() const {
    if (m_statusKey.empty()) return std::string();
    if (m_statusKey == kKeyConnected) {
        const ControllerInfo& info = m_session.Info();
        return FormatText(kKeyConnected, LinkText().c_str(), static_cast<unsigned>(info.FirmwareNumber(0)),
                          static_cast<unsigned>(info.FirmwareNumber(1)), static_cast<unsigned>(info.FirmwareNumber(2)),
                          static_cast<unsigned>(info.FirmwareNumber(3)));
    }
    if (m_statusKey == kKeyNotAnswering || m_statusKey == kKeyNetworkNoAnswer)
        return FormatText(m_statusKey, LinkText().c_str());
    if (m_statusKey == kKeyNetworkRefused) return FormatText(kKeyNetworkRefused, LinkText().c_str(), m_refusedSlot);
    if (m_statusKey != kKeySearch) return LoadText(m_statusKey);
    // The search says what it met: after a whole round without an answer it says so, and it
    // names the ports that another program holds or that the user may not open.
    const CDunvelComm* serial = m_session.SerialLink();
    if (!serial) return LoadText(kKeySearch);
    const SearchRound& last = serial->LastRound();
    std::string text;
    if (serial->CompletedRounds() == 0)
        text = LoadText(kKeySearch);
    else if (last.ports == 0)
        text = LoadText(kKeySearchNoPort);
    else
        text = FormatText(kKeySearchNothing, last.ports);
    std::vector<int> busy = last.busy, denied = last.denied;
    for (int port : serial->CurrentRound().busy)
        if (std::find(busy.begin(), busy.end(), port) == busy.end()) busy.push_back(port);
    for (int port : serial->CurrentRound().denied)
        if (std::find(denied.begin(), denied.end(), port) == denied.end()) denied.push_back(port);
    if (!busy.empty()) text += " " + FormatText(kKeyPortsBusy, PortNames(busy).c_str());
    if (!denied.empty()) text += " " + FormatText(kKeyPortsDenied, PortNames(denied).c_str());
    return text;
}

void CMainFormLogic::Handle(MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (m_view) m_view->ObserveMessage(message, wParam, lParam);
    if (m_router.Handle(message, wParam, lParam)) {
        // A time-out or the retry timer may have moved the search to another port.
        if (message != RWM_SERIALPORT__RXDATA) Changed();
        return;
    }
    if (message == RWM_DUNVEL__RXDATA) {
        OnReply(static_cast<uint8_t>(wParam));
    } else if (message == RWM_DUNVEL__RXTIMEOUT) {
        OnNoReply();
    } else if (message == RWM_DUNVEL__REFUSED) {
        OnRefused(static_cast<uint8_t>(wParam));
    } else if (message == RWM_DUNVEL__RESOLVED) {
        // A host name that was not found ends the start like an address that cannot be used:
        // the box is usable again, and the next click removes the failed link.
        if (wParam == 0 && m_session.NetworkLink() && !m_session.IsConnected()) {
            m_window->KillTimer(kNetworkAnswerTimerId);
            m_connectionBoxEnabled = true;
            SetStatus("");
            Changed();
        }
    } else if (message == RWM_ATMEGAFW__RXDATA) {
        if (m_view) m_view->FirmwareByteArrived(static_cast<uint8_t>(lParam));
        if (m_firmwarePage) m_firmwarePage->OnBootLoaderAnswer(static_cast<uint8_t>(lParam));
    } else if (message == WM_TIMER && wParam == kFirmwareWatchdogTimerId && m_firmwarePage) {
        m_firmwarePage->OnWatchdogTick();
    } else if (message == WM_TIMER && wParam == kStatusClearTimerId) {
        m_window->KillTimer(kStatusClearTimerId);
        SetStatus("");
        Changed();
    } else if (message == WM_TIMER && wParam == kFactoryResetTimerId) {
        m_window->KillTimer(kFactoryResetTimerId);
        OnFactoryResetTimer();
    } else if (message == WM_TIMER && wParam == kNetworkAnswerTimerId) {
        m_window->KillTimer(kNetworkAnswerTimerId);
        OnNetworkSilent();
    } else if (message == WM_TIMER && wParam == kStatusPollTimerId) {
        OnStatusPoll();
    } else if (m_view) {
        m_view->OtherMessage(message, wParam, lParam);
    }
}

void CMainFormLogic::OnFactoryResetTimer() {
    if (!m_resetSent) return;
    m_resetSent = false;
    if (!m_session.SerialLink()) {
        // Over the network no search can follow: the operator learns that no acknowledgement
        // came, and where the settings from before are.
        if (m_view) {
            const std::string text = FormatText(kKeyFactoryResetNoAck, m_resetBackup.c_str());
            m_view->ShowWarning(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
        }
        return;
    }
    // No acknowledgement: look for the controller again. It comes back with its factory
    // record, so its answer runs the connect steps again instead of leaving the pages
    // showing the record from before the reset.
    m_window->KillTimer(kStatusPollTimerId);
    m_notAnswering = false;
    StartSerialSearch();
    RefreshEnableState();
    SetStatus(kKeySearch);
    Changed();
}

void CMainFormLogic::OnFactoryResetDone() {
    m_resetSent = false;
    Disconnect();
    if (!m_view) return;
    const std::string text = FormatText(kKeyFactoryResetDone, m_resetBackup.c_str());
    m_view->ShowInformation(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
}

void CMainFormLogic::OnNetworkSilent() {
    if (!m_session.NetworkLink() || m_session.IsConnected() || m_refusedSlot >= 0) return;
    SetStatus(kKeyNetworkNoAnswer);
    Changed();
    if (m_noAnswerAsked || !m_view) return;
    // Asked once per attempt: the link goes on asking the controller meanwhile.
    m_noAnswerAsked = true;
    const std::string text = FormatText(kKeyNetworkNoAnswerQuestion, m_networkAddress.c_str());
    const bool keepTrying = m_view->AskYesNo(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
    if (!keepTrying && m_session.NetworkLink() && !m_session.IsConnected()) CancelLink();
}

void CMainFormLogic::OnRefused(uint8_t slot) {
    if (!m_session.NetworkLink()) return;
    m_window->KillTimer(kNetworkAnswerTimerId);
    m_refusedSlot = slot;
    SetStatus(kKeyNetworkRefused);
    Changed();
}

void CMainFormLogic::OnNoReply() {
    // While searching, unanswered probes are the search's own business.
    if (!m_session.IsConnected() || m_resetSent) return;
    const bool first = !m_notAnswering;
    m_notAnswering = true;
    SetStatus(kKeyNotAnswering);
    Changed();
    if (!first || !m_view) return;
    const std::string text = FormatText(kKeyNotAnsweringWarning, LinkText().c_str());
    m_view->ShowWarning(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
}

void CMainFormLogic::OnStatusPoll() {
    CDunvelComm* serial = m_session.SerialLink();
    if (!m_session.IsConnected() || !serial) {
        m_window->KillTimer(kStatusPollTimerId);
        return;
    }
    // Only an idle line is asked: queued edits and the firmware page come first.
    if (UploadRunning() || m_firmwarePageShown || serial->SendQueue().size() > 0) return;
    m_session.SendStatusRequest();
}

void CMainFormLogic::OnReply(uint8_t number) {
    if (m_session.IsConnected() && m_notAnswering) {
        // It answers again.
        m_notAnswering = false;
        SetStatus(kKeyConnected);
        Changed();
    }
    if (number == DEF_DUNVEL_CMD_FACTORYRESET) {
        if (m_session.IsConnected()) OnFactoryResetDone();
    } else if (number == DEF_DUNVEL_CMD_STATUS) {
        if (m_view) m_view->ShowNetworkStatus();
    } else if (number == DEF_DUNVEL_CMD_READALL) {
        if (!m_session.IsConnected()) OnConnected();
    }
}

void CMainFormLogic::OnConnected() {
    m_window->KillTimer(kNetworkAnswerTimerId);
    m_session.MarkConnected();
    m_notAnswering = false;
    if (m_pendingFactoryReset) {
        m_pendingFactoryReset = false;
        ConfirmAndSendFactoryReset();
        // The answer may have come after the user disconnected from behind the question.
        if (!m_session.IsConnected()) return;
    }
    if (m_view) m_view->RefreshFirmwareInfo();
    if (m_firmwarePage) m_firmwarePage->RefreshInfo();
    m_session.CompleteMacAddress();
    if (m_view) {
        m_view->ShowNetworkRecord();
        m_view->ShowProjectorRecord();
        m_view->ShowBasicRecord();
    }
    // A serial controller is asked for its status now and then, so that one that stops
    // answering is noticed (the network link keeps its own session alive).
    if (m_session.SerialLink()) m_window->SetTimer(kStatusPollTimerId, std::chrono::milliseconds(kStatusPollMs));
    RefreshEnableState();
}

void CMainFormLogic::SetStatus(const std::string& key) {
    m_statusKey = key;
}

void CMainFormLogic::Changed() {
    if (m_view) m_view->FormStateChanged();
}

} // namespace talvo
