#include "manager/app/InetSettingForm.h"

#include "common/StartupUtils.h"
#include "manager/model/FieldText.h"

namespace talvo {

CInetSettingForm::CInetSettingForm(CManagerCore& core, IInetSettingView& view) : m_core(core), m_view(view) {}

CInetSettingForm::~CInetSettingForm() { *m_alive = false; }

const std::string& CInetSettingForm::StoredHost() const { return m_core.Data().settings.cloudHost; }
const std::string& CInetSettingForm::StoredCode() const { return m_core.Data().settings.cloudCode; }

InetSettingEnable CInetSettingForm::EnableState() const {
    const bool connected = m_core.IsSharedConnected();
    const bool free = !connected && !m_core.IsSharedRequestRunning(SharedRequest::Connect);
    return InetSettingEnable{free, free, free, connected};
}

bool CInetSettingForm::Connect(const std::string& host, const std::string& code) {
    if (!EnableState().connect) return false;
    // A text the settings cannot hold whole would connect now and fail at the next start.
    if (FitToCapacity(host, kCloudCapacity) != host || FitToCapacity(code, kCloudCapacity) != code) {
        m_view.ShowErrorBox("IDS_MSG_INET_AUTHFAILED");
        return false;
    }
    CManagerCore& core = m_core;
    const bool sent = core.ConnectShared(host, code, [&core, this, alive = m_alive, host, code](bool connected) {
        if (connected) {
            ManagerSettings& settings = core.Data().settings;
            settings.cloudHost = host;
            settings.cloudCode = code;
            // Through the core, so that a log folder given at start stays out of the file.
            if (!core.SaveSettings()) Trace("shared server: the settings file could not be written\n");
        }
        if (!*alive) return;
        if (!connected) ShowConnectFailure();
        m_view.ShowEnableState(EnableState());
    });
    m_view.ShowEnableState(EnableState());
    return sent;
}

void CInetSettingForm::ShowConnectFailure() {
    const InetExchange& exchange = m_core.SharedStore().LastExchange();
    // A server that answered refused the code (or is not the shared server); one that did
    // not is named with the reason, never taken as a wrong code.
    if (ServerAnswers(exchange) || exchange.failure.empty()) {
        m_view.ShowErrorBox("IDS_MSG_INET_AUTHFAILED");
        return;
    }
    m_view.ShowErrorText("IDS_MSG_INET_UNREACHABLE", FormatText("IDS_MSG_INET_UNREACHABLE", exchange.failure));
}

void CInetSettingForm::Disconnect() {
    m_core.DisconnectShared();
    m_view.ShowEnableState(EnableState());
}

void CInetSettingForm::Refresh() { m_view.ShowEnableState(EnableState()); }

}  // namespace talvo
