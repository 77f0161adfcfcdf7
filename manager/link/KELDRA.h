#pragma once
// The owner of one site's link. It lives on the user-interface thread: it receives the link's
// notices there, retries a link that is down every 3 seconds (timer 1) and repeats a status
// request that went unanswered (timer 21). What a change means for the site's row is left to
// the row view it reports to.
#include <memory>
#include <string>

#include "common/Dispatcher.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KeldraNotice.h"
#include "manager/link/SockKELDRA.h"

class CKELDRA;

// The grid view that holds the site rows.
class IKeldraRowView {
public:
    virtual ~IKeldraRowView() = default;
    // Interprets the link's change and redraws the site's row; runs on the user-interface
    // thread, where the link shows the state it had when it raised the notice.
    virtual void RefreshRow(CKELDRA& site) = 0;
};

class CKELDRA {
public:
    static constexpr int kTimerReconnect = 1;
    static constexpr int kTimerStatusRetry = 21;
    static constexpr std::chrono::milliseconds kTickInterval{1000};
    static constexpr int kTicksBeforeReconnect = 3;
    static constexpr std::chrono::milliseconds kStatusRetryDelay{1000};

    // Construct and destroy on the dispatcher's thread. The link runs on the given engine, or
    // on the process's shared one.
    CKELDRA(talvo::IDispatcher& dispatcher, IKeldraRowView& view, int row, std::string address,
            const talvo::keldra::IErrorWatchSettings& errorWatch,
            std::shared_ptr<talvo::keldra::CLinkEngine> engine = nullptr);
    // Closes the link (sending the disconnect message when connected) and releases it; a
    // notice still on its way to this site is dropped.
    ~CKELDRA();
    CKELDRA(const CKELDRA&) = delete;
    CKELDRA& operator=(const CKELDRA&) = delete;

    // Creates the link and starts the reconnect timer.
    bool Create();
    void SetAddress(std::string address) { m_address = std::move(address); }
    // Connects the link to the stored address; on success queues the connection request.
    bool Connect();
    // Moves the site to another address: the old controller gets the disconnect message first.
    void ChangeAddress(const std::string& address);

    CSockKELDRA* GetLink() const { return m_link.get(); }
    IKeldraRowView& GetView() const { return m_view; }
    int GetRow() const { return m_row; }
    void SetRow(int row) { m_row = row; }
    const std::string& GetAddress() const { return m_address; }
    int GetReconnectTicks() const { return m_reconnectTicks; }

    // The window procedure of the link's notices.
    void OnNotice(const talvo::keldra::KeldraNotice& notice);

private:
    void OnRxData(int code, int argument, const std::vector<uint8_t>& bytes);
    void OnRxTimeout(int code, int argument);
    void OnReconnectTimer();
    void OnStatusRetryTimer();
    void MarkLinkLost();
    // A connect that failed on the address (a port out of range, a name that does not
    // resolve) shows on the row and in the error pane; once per change of the problem.
    void ReportAddressProblem();
    void Refresh();
    // The reconnect timer only has work while the link is not connected, so it runs only then.
    void UpdateReconnectTimer();
    void StopTimers();

    talvo::IDispatcher& m_dispatcher;
    IKeldraRowView& m_view;
    int m_row;
    std::string m_address;
    const talvo::keldra::IErrorWatchSettings& m_errorWatch;
    std::shared_ptr<talvo::keldra::CLinkEngine> m_engine;
    std::unique_ptr<CSockKELDRA> m_link;
    int m_reconnectTicks = 0;
    bool m_socketMissing = false;      // the last Connect found no descriptor for the socket
    bool m_socketMissingTold = false;  // the row was told, once for the whole streak
    talvo::keldra::AddressProblem m_shownProblem = talvo::keldra::AddressProblem::None;
    talvo::TimerId m_reconnectTimer = 0;
    talvo::TimerId m_statusRetryTimer = 0;
};
