#pragma once
// What the shared-server settings dialog decides: which controls are enabled, connecting
// with the typed host and code (stored only when the server accepts them), the error on a
// refused code, or on a server that cannot be reached with the reason (a certificate that
// does not verify, a redirect, no connection), and disconnecting. The dialog shows the state and forwards
// the clicks; the connection's result arrives later on the dispatcher's thread.
#include <memory>
#include <string>

#include "manager/app/ManagerCore.h"

namespace talvo {

struct InetSettingEnable {
    bool host = true;
    bool code = true;
    bool connect = true;
    bool disconnect = false;
};

class IInetSettingView {
public:
    virtual ~IInetSettingView() = default;
    virtual void ShowEnableState(const InetSettingEnable& state) = 0;
    // An error box of the language key (message before its last line feed, caption after).
    virtual void ShowErrorBox(const std::string& textKey) = 0;
    // The same with the language key's text already formatted.
    virtual void ShowErrorText(const std::string& textKey, const std::string& text) = 0;
};

class CInetSettingForm {
public:
    CInetSettingForm(CManagerCore& core, IInetSettingView& view);
    // A connection result that arrives later still stores the settings, but reaches no view.
    ~CInetSettingForm();
    CInetSettingForm(const CInetSettingForm&) = delete;
    CInetSettingForm& operator=(const CInetSettingForm&) = delete;

    // What the edits show when the dialog opens: the HOST and CODE settings.
    const std::string& StoredHost() const;
    const std::string& StoredCode() const;

    // Host and code edits and the connect button while not connected (and no connection
    // attempt runs); the disconnect button while connected.
    InetSettingEnable EnableState() const;
    // The connect button. False when nothing was sent (an attempt runs already, or a text is
    // longer than the settings hold: then the error box shows at once).
    bool Connect(const std::string& host, const std::string& code);
    // The disconnect button.
    void Disconnect();
    // The connection changed elsewhere: shows the enable state again.
    void Refresh();

private:
    void ShowConnectFailure();

    CManagerCore& m_core;
    IInetSettingView& m_view;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace talvo
