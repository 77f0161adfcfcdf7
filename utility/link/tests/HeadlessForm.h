#pragma once
// What the utility's main form does with the links, without windows: connect over the
// serial line (port search) or the network, take the first read-all reply as the start of
// the connection, disconnect on a factory-reset acknowledgement, and drive a firmware upload
// with its watchdog. Tests and the benchmark use it as the utility's stand-in.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/EventLoop.h"
#include "utility/firmware/FirmwareUpload.h"
#include "utility/link/DunvelProc.h"
#include "utility/link/LinkMessageRouter.h"

namespace talvo::testkit {

class CHeadlessForm {
public:
    static constexpr uint32_t kWatchdogTimerId = 10010;

    explicit CHeadlessForm(CEventLoop& loop);
    ~CHeadlessForm();

    CDunvelProc& Session() { return m_session; }
    const WindowHandle& Window() const { return m_window; }
    CEventLoop& Loop() { return m_loop; }

    // SERIAL: open the serial link and start the cycling port search.
    void ConnectSerial();
    // A network address: open the network link and ask the controller for a session.
    bool ConnectNetwork(const std::string& address);
    void Disconnect();

    // Writes the start sequence on the serial port and routes single bytes to the upload.
    bool StartUpload(CAtmegaFw& image, std::chrono::milliseconds tick = std::chrono::milliseconds(250));
    CFirmwareUpload::State UploadState() const;
    bool UploadFinished() const { return m_uploadFinished; }

    // Runs the loop until pred holds or the time-out passes.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

    // Every RWM_DUNVEL__RXDATA command number in arrival order.
    const std::vector<uint8_t>& Replies() const { return m_replies; }
    int ReplyCount(uint8_t number) const;
    int TimeoutCount(uint8_t number) const;
    int Connections() const { return m_connections; }

private:
    void Handle(MessageId message, uintptr_t wParam, intptr_t lParam);
    void FinishUpload();

    CEventLoop& m_loop;
    WindowHandle m_window;
    CDunvelProc m_session;
    CLinkMessageRouter m_router;
    std::unique_ptr<CFirmwareUpload> m_upload;
    bool m_uploadFinished = false;
    std::vector<uint8_t> m_replies;
    std::map<uint8_t, int> m_timeouts;
    int m_connections = 0;
};

} // namespace talvo::testkit
