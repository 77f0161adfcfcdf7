#pragma once
// The utility's main form without a window, for tests and the benchmark: the form logic
// itself on a plain event loop, plus a firmware upload driven as the firmware page drives
// it, and counts of what the links reported.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/EventLoop.h"
#include "utility/firmware/FirmwareUpload.h"
#include "utility/form/MainFormLogic.h"

namespace talvo::testkit {

class CHeadlessForm : private IMainFormView {
public:
    static constexpr uint32_t kWatchdogTimerId = 10010;

    explicit CHeadlessForm(CEventLoop& loop);
    ~CHeadlessForm() override;

    CMainFormLogic& Logic() { return m_logic; }
    CDunvelProc& Session() { return m_logic.Session(); }
    const WindowHandle& Window() const { return m_logic.Window(); }
    CEventLoop& Loop() { return m_loop; }

    // SERIAL: a click of the connect button with "SERIAL" in the connection box.
    void ConnectSerial();
    // A network address typed into the connection box and a click; false when the link
    // could not be started.
    bool ConnectNetwork(const std::string& address);
    // Drops the links at once, whatever the form's state.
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
    // Connect steps the form ran (first read-all replies of a connection).
    int Connections() const { return m_connections; }

    // The answer given to the factory-reset question, and how often it was asked.
    void SetAnswer(bool yes) { m_answer = yes; }
    int Questions() const { return m_questions; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }

private:
    bool AskYesNo(const std::string& message, const std::string& caption) override;
    void ShowWarning(const std::string& message, const std::string& caption) override;
    void ShowNetworkRecord() override { ++m_connections; }
    void FirmwareByteArrived(uint8_t byte) override;
    void ObserveMessage(MessageId message, uintptr_t wParam, intptr_t lParam) override;
    void OtherMessage(MessageId message, uintptr_t wParam, intptr_t lParam) override;
    void FinishUpload();

    CEventLoop& m_loop;
    CMainFormLogic m_logic;
    std::unique_ptr<CFirmwareUpload> m_upload;
    bool m_uploadFinished = false;
    std::vector<uint8_t> m_replies;
    std::map<uint8_t, int> m_timeouts;
    int m_connections = 0;
    bool m_answer = false;
    int m_questions = 0;
    std::vector<std::string> m_warnings;
};

} // namespace talvo::testkit
