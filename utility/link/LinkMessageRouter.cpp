/*
 * Routes the serial link's window messages to the session. Received bytes go to the frame parser
 * or, while an upload runs, to the upload page. A probe time-out reaches the open serial link, and
 * the search's retry timer is turned into such a time-out. Handle is the single entry: it claims
 * the two serial messages and its own timer, and nothing else.
 */
#include "utility/link/LinkMessageRouter.h"

#include "common/StartupUtils.h"
#include "utility/link/DunvelFrame.h"

namespace talvo {

bool CLinkMessageRouter::Handle(MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (message == RWM_SERIALPORT__RXDATA) {
        OnSerialData(wParam);
        return true;
    }
    if (message == RWM_SERIALPORT__RXTIMEOUT) {
        OnSerialTimeout(wParam, lParam);
        return true;
    }
    if (message == WM_TIMER && wParam == kSearchRetryTimerId) {
        // Continue exactly as after an unanswered probe.
        const WindowHandle& owner = m_session.OwnerWindow();
        if (owner) {
            // SetTimer repeats every period, so the timer is killed first; otherwise each period
            // would post another time-out.
            owner->KillTimer(kSearchRetryTimerId);
            owner->PostMessage(RWM_SERIALPORT__RXTIMEOUT, 0, DEF_DUNVEL_CMD_READALL);
        }
        return true;
    }
    return false;
}

void CLinkMessageRouter::OnSerialTimeout(uintptr_t port, intptr_t number) {
    Trace("RWM_SERIALPORT__RXTIMEOUT wParam = 0x%.2X, lParam = 0x%.2X\n", static_cast<unsigned>(port),
          static_cast<unsigned>(number));
    CDunvelComm* serial = m_session.SerialLink();
    // Port 0 matches whichever port is open, so the retry timer's post (wParam 0) always reaches
    // the current link; any other number must equal the open port.
    if (serial && (port == 0 || static_cast<int>(port) == serial->PortNumber()))
        serial->OnRxTimeout(static_cast<uint32_t>(number));
}

void CLinkMessageRouter::OnSerialData(uintptr_t port) {
    CDunvelComm* serial = m_session.SerialLink();
    // Data reported for a port other than the open one is ignored.
    if (!serial || static_cast<int>(port) != serial->PortNumber()) return;
    if (!m_uploadRunning) {
        m_session.ProcessSerialInput();
        return;
    }
    COMMBUFF& buffer = serial->ReceiveBuffer();
    int byte = -1;
    {
        auto lock = buffer.lock();
        // The buffer is always emptied under its lock; byte stays -1 when zero or several bytes
        // were buffered, and then nothing is posted.
        if (buffer.size() == 1) byte = buffer.data()[0];
        buffer.consume(buffer.size());
    }
    const WindowHandle& owner = m_session.OwnerWindow();
    if (byte >= 0 && owner) owner->PostMessage(RWM_ATMEGAFW__RXDATA, 0, byte);
}

} // namespace talvo
