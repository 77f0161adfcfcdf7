#pragma once
// The utility's main form without a window, for tests and the benchmark: the form logic
// and the firmware page's logic themselves on a plain event loop, and counts of what the
// links reported and what the operator was shown.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/EventLoop.h"
#include "utility/firmware/FirmwareUpload.h"
#include "utility/form/MainFormLogic.h"
#include "utility/form/UpdateForm.h"

namespace talvo::testkit {

class CHeadlessForm : private IMainFormView, private IUpdatePageView {
public:
    // A message box of the firmware page.
    struct Message {
        bool error;
        std::string text;
        std::string caption;
    };

    explicit CHeadlessForm(CEventLoop& loop);
    ~CHeadlessForm() override;

    CMainFormLogic& Logic() { return m_logic; }
    CUpdateForm& Page() { return m_page; }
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

    // Chooses the file on the firmware page and presses its start button; true when the
    // upload runs.
    bool StartUpload(const std::string& path, std::chrono::milliseconds tick = std::chrono::milliseconds(250));
    CFirmwareUpload::State UploadState() const { return m_page.LastResult(); }
    // The upload that StartUpload began has ended (completed or failed).
    bool UploadFinished() const { return m_uploadStarted && !m_page.UploadRunning(); }
    const std::vector<Message>& Messages() const { return m_messages; }
    // Page state changes shown and progress moves shown.
    int PageShows() const { return m_pageShows; }
    int ProgressMoves() const { return m_progressMoves; }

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
    // The texts of every question asked, in order.
    const std::vector<std::string>& QuestionTexts() const { return m_questionTexts; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    const std::vector<std::string>& Informations() const { return m_informations; }

private:
    bool AskYesNo(const std::string& message, const std::string& caption) override;
    void ShowWarning(const std::string& message, const std::string& caption) override;
    void ShowInformation(const std::string& message, const std::string& caption) override;
    void ShowNetworkRecord() override { ++m_connections; }
    void ObserveMessage(MessageId message, uintptr_t wParam, intptr_t lParam) override;
    // IUpdatePageView
    void PageStateChanged() override { ++m_pageShows; }
    void ProgressMoved() override { ++m_progressMoves; }
    void ShowMessage(bool error, const std::string& message, const std::string& caption) override;

    CEventLoop& m_loop;
    CMainFormLogic m_logic;
    CUpdateForm m_page;
    bool m_uploadStarted = false;
    std::vector<Message> m_messages;
    int m_pageShows = 0;
    int m_progressMoves = 0;
    std::vector<uint8_t> m_replies;
    std::map<uint8_t, int> m_timeouts;
    int m_connections = 0;
    bool m_answer = false;
    int m_questions = 0;
    std::vector<std::string> m_questionTexts;
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_informations;
};

} // namespace talvo::testkit
