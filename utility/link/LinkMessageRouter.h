#pragma once
// The main form's handling of the serial link's messages, without windows: received bytes
// go to the frame parser (or, during a firmware upload, one at a time to the upload page),
// unanswered probes and the retry timer move the port search on.
#include <cstdint>

#include "utility/link/DunvelProc.h"

namespace talvo {

class CLinkMessageRouter {
public:
    explicit CLinkMessageRouter(CDunvelProc& session) : m_session(session) {}

    // While an upload runs, a single buffered byte is posted to the owner window as
    // RWM_ATMEGAFW__RXDATA(0, byte); any other number of buffered bytes is thrown away.
    void SetUploadRunning(bool running) { m_uploadRunning = running; }
    bool UploadRunning() const { return m_uploadRunning; }

    // Handles RWM_SERIALPORT__RXDATA, RWM_SERIALPORT__RXTIMEOUT and the search's retry
    // timer; false for every other message.
    bool Handle(MessageId message, uintptr_t wParam, intptr_t lParam);

private:
    void OnSerialData(uintptr_t port);
    void OnSerialTimeout(uintptr_t port, intptr_t number);

    CDunvelProc& m_session;
    bool m_uploadRunning = false;
};

} // namespace talvo
