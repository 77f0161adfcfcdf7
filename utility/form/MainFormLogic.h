#pragma once
// Talvoset's main form without a toolkit: the connection box, the connect and disconnect
// flow over the serial search or the network link, the factory reset with its question,
// the form's timers, the reactions to the link's messages and the enable state. The window
// in utility/ui only shows this object's state and forwards clicks; tests drive it with or
// without a window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "utility/config/PendingEdits.h"
#include "utility/form/SerialAccess.h"
#include "utility/form/FormView.h"
#include "utility/link/DunvelProc.h"
#include "utility/link/LinkMessageRouter.h"

namespace talvo {

// The firmware page's side of the form: the form hands it the boot loader's answers during
// an upload, the ticks of its watchdog timer and the connect step's refresh.
class IFirmwarePage {
public:
    virtual ~IFirmwarePage() = default;
    // The information line and the page's arming (connect step, and after a disconnect).
    virtual void RefreshInfo() = 0;
    // One byte from the boot loader (RWM_ATMEGAFW__RXDATA).
    virtual void OnBootLoaderAnswer(uint8_t answer) = 0;
    // The page's watchdog timer on the form's window fired.
    virtual void OnWatchdogTick() = 0;
};

class CMainFormLogic {
public:
    // Timers of the form's window.
    static constexpr uint32_t kStatusClearTimerId = 1012;  // clears the disconnect text
    static constexpr uint32_t kFactoryResetTimerId = 1033; // factory reset not acknowledged
    static constexpr uint32_t kNetworkAnswerTimerId = 1137; // a network controller that never answered
    static constexpr uint32_t kStatusPollTimerId = 1138;    // asks a serial controller for its status
    static constexpr int kStatusClearMs = 2000;
    static constexpr int kFactoryResetWaitMs = 4000;
    static constexpr int kNetworkAnswerMs = 5000;
    static constexpr int kStatusPollMs = 5000;
    static constexpr uint32_t kFirmwareWatchdogTimerId = 10010; // the firmware page's watchdog

    static constexpr const char* kSerialEntry = "SERIAL";

    // Status-line texts, questions and messages, by language key.
    static constexpr const char* kKeySearch = "IDS_MSG_SEARCH";
    static constexpr const char* kKeySearchNothing = "IDS_MSG_SEARCH_NOTHING";
    static constexpr const char* kKeySearchNoPort = "IDS_MSG_SEARCH_NOPORT";
    static constexpr const char* kKeyPortsBusy = "IDS_MSG_PORTS_BUSY";
    static constexpr const char* kKeyPortsDenied = "IDS_MSG_PORTS_DENIED";
    static constexpr const char* kKeyNetworkSearch = "IDS_MSG_TCPSEARCH";
    static constexpr const char* kKeyNetworkNoAnswer = "IDS_MSG_TCPNOANSWER";
    static constexpr const char* kKeyNetworkNoAnswerQuestion = "IDS_MSG_TCPNOANSWER_ASK";
    static constexpr const char* kKeyNetworkRefused = "IDS_MSG_TCPREFUSED";
    static constexpr const char* kKeyConnected = "IDS_MSG_CONNECTED";
    static constexpr const char* kKeyNotAnswering = "IDS_MSG_NOTANSWERING";
    static constexpr const char* kKeyNotAnsweringWarning = "IDS_MSG_NOTANSWERING_WARN";
    static constexpr const char* kKeyDisconnect = "IDS_MSG_DISCONNECT";
    static constexpr const char* kKeyFactoryResetQuestion = "IDC_MSG_FACTORYRESET";
    static constexpr const char* kKeyFactoryResetNoBackup = "IDS_MSG_FACTORYRESET_NOBACKUP";
    static constexpr const char* kKeyFactoryResetDone = "IDS_MSG_FACTORYRESET_DONE";
    static constexpr const char* kKeyFactoryResetNoAck = "IDS_MSG_FACTORYRESET_NOACK";
    static constexpr const char* kKeyPendingEdits = "IDS_MSG_UNAPPLIED";
    static constexpr const char* kKeySerialAccess = "IDS_MSG_SERIALACCESS";
    static constexpr const char* kKeySerialAccessAdmin = "IDS_MSG_SERIALACCESS_ADMIN";

    explicit CMainFormLogic(IDispatcher& dispatcher, IMainFormView* view = nullptr);
    ~CMainFormLogic();
    CMainFormLogic(const CMainFormLogic&) = delete;
    CMainFormLogic& operator=(const CMainFormLogic&) = delete;

    void SetView(IMainFormView* view) { m_view = view; }
    // The firmware page; null unhooks it.
    void SetFirmwarePage(IFirmwarePage* page) { m_firmwarePage = page; }

    // Fills the connection box with "SERIAL"; with an address (the "/ip=" switch) adds and
    // selects it and posts a click of the connect button.
    void Create(const std::optional<std::string>& address = std::nullopt);

    // The connect/disconnect button. Ending a connection with pending edits asks first.
    void ClickConnect();
    // Ends the connection without asking (a completed firmware upload).
    void Disconnect();
    // The factory-reset button: asks first, saves the settings, then resets.
    void ClickFactoryReset();
    // The page whose edits wait for an apply; null unhooks it.
    void SetPendingEdits(IPendingEdits* edits) { m_pendingEdits = edits; }
    // Before the connection ends, the window closes or the page is left: pending edits are
    // applied or discarded as the operator answers. False when they were to be applied and
    // could not be (the operator stays where he is).
    bool ConfirmPendingEdits();
    // The firmware page is in front: the serial line is left to it (no status requests).
    void SetFirmwarePageShown(bool shown) { m_firmwarePageShown = shown; }
    // Whose access to the serial devices is checked: the running process's by default; tests
    // name another user.
    void SetSerialCredentials(std::function<SerialCredentials()> who) { m_credentials = std::move(who); }
    // The connection box's text as the user typed or selected it.
    void SetConnectionText(const std::string& text) { m_connectionText = text; }
    // Enable state after a connect, a disconnect and at first showing.
    void RefreshEnableState();

    // While the firmware page uploads, single received bytes go to the view instead of the
    // frame parser.
    void SetUploadRunning(bool running) { m_router.SetUploadRunning(running); }
    bool UploadRunning() const { return m_router.UploadRunning(); }
    // The whole form is disabled while an upload runs: no click may disturb the serial line.
    // The connect and factory-reset buttons do nothing while it is disabled.
    void SetFormEnabled(bool enabled);
    bool FormEnabled() const { return m_formEnabled; }

    const std::vector<std::string>& ConnectionEntries() const { return m_entries; }
    const std::string& ConnectionText() const { return m_connectionText; }
    bool ConnectionBoxEnabled() const { return m_connectionBoxEnabled; }
    // Language key of the status line; empty when the line is clear.
    const std::string& StatusKey() const { return m_statusKey; }
    // The status line in the current language, with what the key's text leaves open (the
    // port or address, the firmware version, ports that could not be opened).
    std::string StatusText() const;
    // Where the controller is reached: the serial port with its device, or the address.
    std::string LinkText() const;
    // The controller does not answer requests (it answered before).
    bool NotAnswering() const { return m_notAnswering; }
    // The serial port being probed or in use with its device ("COM3 — /dev/ttyUSB0"); empty
    // without a serial link.
    std::string PortText() const;
    // The settings pages are usable once the controller reported a first firmware number.
    bool PagesUsable() const { return m_session.Info().HasFirmwareVersion(); }
    bool PendingFactoryReset() const { return m_pendingFactoryReset; }

    // Before a factory reset the connected controller's settings are saved into this folder
    // (by default "backup/" in the utility's data folder); empty saves nothing.
    void SetBackupFolder(std::string folder) { m_backupFolder = std::move(folder); }
    // Saves the connected controller's settings into the backup folder before an operation
    // that replaces them (the factory reset here, a firmware upload on the firmware page);
    // returns the file, empty when nothing was saved.
    std::string SaveSettingsBackup();
    // The file of the last automatic backup; empty when none was written.
    const std::string& LastBackup() const { return m_lastBackup; }

    CDunvelProc& Session() { return m_session; }
    const CDunvelProc& Session() const { return m_session; }
    const WindowHandle& Window() const { return m_window; }

private:
    void Handle(MessageId message, uintptr_t wParam, intptr_t lParam);
    void OnReply(uint8_t number);
    void OnConnected();
    void StartSerialSearch();
    void CancelLink();
    void OnFactoryResetTimer();
    // Asks, saves the settings and sends the reset; false when the operator said no.
    bool ConfirmAndSendFactoryReset();
    void SendFactoryReset();
    void OnFactoryResetDone();
    void OnNetworkSilent();
    void OnRefused(uint8_t slot);
    void OnNoReply();
    void OnStatusPoll();
    void ReportSerialAccess();
    void SetStatus(const std::string& key);
    void Changed();

    IMainFormView* m_view;
    IFirmwarePage* m_firmwarePage = nullptr;
    IPendingEdits* m_pendingEdits = nullptr;
    bool m_firmwarePageShown = false;
    bool m_resetSent = false;          // a factory reset awaits its acknowledgement
    std::string m_resetBackup;         // the settings saved before it
    bool m_noAnswerAsked = false;      // the network no-answer question of this attempt
    int m_refusedSlot = -1;            // the slot of the last refusal of this attempt
    bool m_notAnswering = false;
    std::string m_networkAddress;      // the address of the network link
    std::function<SerialCredentials()> m_credentials = CurrentSerialCredentials;
    WindowHandle m_window;
    CDunvelProc m_session;
    CLinkMessageRouter m_router;
    bool m_pendingFactoryReset = false;
    std::vector<std::string> m_entries;
    std::string m_connectionText;
    bool m_connectionBoxEnabled = true;
    bool m_formEnabled = true;
    std::string m_statusKey;
    std::string m_backupFolder;
    std::string m_lastBackup;
};

} // namespace talvo
