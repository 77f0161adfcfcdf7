#pragma once
// What Talvoset's main form logic asks of whatever shows it: the window (utility/ui) or a
// test. Every call comes on the user-interface thread. The page calls are the seams where
// the settings pages and the firmware page hook in; each has a do-nothing default so that a
// view implements only what it shows.
#include <cstdint>
#include <string>

#include "utility/link/WindowMessages.h"

namespace talvo {

class IMainFormView {
public:
    virtual ~IMainFormView() = default;

    // The connection box, the status line, the port text or the enable state changed.
    virtual void FormStateChanged() {}
    // After every enable-state refresh (connect, disconnect, first showing): the view
    // enables the tab control and the basic page as PagesUsable() says and lets the basic
    // page refresh its controls.
    virtual void EnableStateRefreshed() {}

    // A question with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const std::string& message, const std::string& caption) = 0;
    // A question with Apply and Discard buttons; true for Apply.
    virtual bool AskApplyOrDiscard(const std::string& message, const std::string& caption) {
        return AskYesNo(message, caption);
    }
    // A warning that needs no answer (serial devices the user may not open, a controller that
    // stopped answering). The same warning shown again while it is up is not shown twice.
    virtual void ShowWarning(const std::string& message, const std::string& caption) = 0;
    // A message that needs no answer: what was done and where (a factory reset and its backup).
    virtual void ShowInformation(const std::string& /*message*/, const std::string& /*caption*/) {}

    // Connect steps, in this order, on the first read-all reply of a connection.
    virtual void RefreshFirmwareInfo() {}
    virtual void ShowNetworkRecord() {}
    virtual void ShowProjectorRecord() {}
    virtual void ShowBasicRecord() {}
    // A status reply arrived: the network page shows its status picture.
    virtual void ShowNetworkStatus() {}

    // One byte from the boot loader while the firmware page's upload runs.
    virtual void FirmwareByteArrived(uint8_t /*byte*/) {}
    // Every message of the form's window, before the form handles it (traces, tests).
    virtual void ObserveMessage(MessageId /*message*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {}
    // Messages the form does not handle itself (a page's own timers on the form's window).
    virtual void OtherMessage(MessageId /*message*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {}
};

} // namespace talvo
