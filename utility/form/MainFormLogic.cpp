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

void CMainFormLogic::ClickConnect() {
    if (!m_formEnabled) return;
    m_pendingFactoryReset = false;
    // A click takes over from a factory reset that is still waiting for its acknowledgement.
    m_window->KillTimer(kFactoryResetTimerId);
    if (m_session.IsConnected()) {
        m_connectionBoxEnabled = true;
        m_session.CloseLinks();
        m_session.ClearSession();
        RefreshEnableState();
        // The disconnect text stays for two seconds after the refresh has cleared the line.
        SetStatus(kKeyDisconnect);
        m_window->SetTimer(kStatusClearTimerId, std::chrono::milliseconds(kStatusClearMs));
        Changed();
        return;
    }
    if (CDunvelComm* serial = m_session.SerialLink()) {
        if (!serial->IsSearching()) return;
        m_connectionBoxEnabled = true;
        m_session.CloseLinks();
        m_session.ClearSession();
        SetStatus("");
        Changed();
        return;
    }
    if (m_session.NetworkLink()) {
        m_connectionBoxEnabled = true;
        m_session.CloseLinks();
        m_session.ClearSession();
        SetStatus("");
        Changed();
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
        SetStatus(kKeyNetworkSearch);
        m_session.NetworkLink()->RequestConnection();
    }
    // A failed start keeps its link object: the next click only removes it.
    Changed();
}

std::string CMainFormLogic::SaveSettingsBackup() {
    if (m_backupFolder.empty()) return std::string();
    std::string saved = BackupConnectedController(m_session, m_backupFolder);
    if (!saved.empty()) m_lastBackup = saved;
    return saved;
}

void CMainFormLogic::SendFactoryReset() {
    // The controller's settings are gone after the reset; keep a copy the operator can import.
    SaveSettingsBackup();
    m_session.SendFactoryReset();
}

void CMainFormLogic::ClickFactoryReset() {
    if (!m_formEnabled) return;
    if (m_session.IsConnected()) {
        SendFactoryReset();
        m_window->SetTimer(kFactoryResetTimerId, std::chrono::milliseconds(kFactoryResetWaitMs));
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
    const SerialCredentials who = CurrentSerialCredentials();
    SerialAccessProblem problem = FindDeniedDevices(paths, who);
    if (problem.Empty()) return;
    std::string devices;
    for (const std::string& device : problem.devices)
        devices += (devices.empty() ? "" : ", ") + device;
    const std::string text = FormatText(kKeySerialAccess, devices.c_str(), problem.group.c_str(), problem.group.c_str(),
                                        who.userName.c_str());
    m_view->ShowWarning(TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
}

void CMainFormLogic::RefreshEnableState() {
    SetStatus("");
    m_window->KillTimer(kStatusClearTimerId);
    if (m_view) m_view->EnableStateRefreshed();
    // After a disconnect the firmware page forgets the controller's version; on a connect
    // the connect step has refreshed it already.
    if (m_firmwarePage && !m_session.IsConnected() && !UploadRunning()) m_firmwarePage->RefreshInfo();
    Changed();
}

std::string CMainFormLogic::PortText() const {
    const CDunvelComm* serial = m_session.SerialLink();
    if (!serial) return std::string();
    const std::string device = CPortRegistry::Instance().DevicePath(serial->PortNumber());
    if (device.empty()) return std::string();
    return SafeFormat("COM%d \u2014 %s", serial->PortNumber(), device.c_str());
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
    } else if (message == RWM_DUNVEL__RESOLVED) {
        // A host name that was not found ends the start like an address that cannot be used:
        // the box is usable again, and the next click removes the failed link.
        if (wParam == 0 && m_session.NetworkLink() && !m_session.IsConnected()) {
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
    } else if (m_view) {
        m_view->OtherMessage(message, wParam, lParam);
    }
}

void CMainFormLogic::OnFactoryResetTimer() {
    if (!m_session.SerialLink()) return;
    // No acknowledgement: look for the controller again. It comes back with its factory
    // record, so its answer runs the connect steps again instead of leaving the pages
    // showing the record from before the reset.
    StartSerialSearch();
    RefreshEnableState();
    SetStatus(kKeySearch);
    Changed();
}

void CMainFormLogic::OnReply(uint8_t number) {
    if (number == DEF_DUNVEL_CMD_FACTORYRESET) {
        if (m_session.IsConnected()) ClickConnect();
    } else if (number == DEF_DUNVEL_CMD_STATUS) {
        if (m_view) m_view->ShowNetworkStatus();
    } else if (number == DEF_DUNVEL_CMD_READALL) {
        if (!m_session.IsConnected()) OnConnected();
    }
}

void CMainFormLogic::OnConnected() {
    m_session.MarkConnected();
    if (m_pendingFactoryReset) {
        m_pendingFactoryReset = false;
        if (m_view && m_view->AskYesNo(TextBeforeLastBreak(kKeyFactoryResetQuestion),
                                       TextAfterLastBreak(kKeyFactoryResetQuestion)))
            SendFactoryReset();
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
    RefreshEnableState();
}

void CMainFormLogic::SetStatus(const std::string& key) {
    m_statusKey = key;
}

void CMainFormLogic::Changed() {
    if (m_view) m_view->FormStateChanged();
}

} // namespace talvo
