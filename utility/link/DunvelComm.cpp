/*
 * Runs the serial DUNVEL link. TxD sends frames either directly or through the queue that waits
 * for a reply, and OnRxTimeout handles replies that never arrived. SearchNextPort and ProbePort
 * walk the program's port list, opening each port at 9600 baud and sending the read-all request.
 * An unanswered probe comes back through OnRxTimeout to SearchNextPort, so the search moves on one
 * time-out at a time, while per-round counts of tried, busy and denied ports are kept for the
 * caller.
 */
#include "utility/link/DunvelComm.h"

#include <thread>

#include "common/StartupUtils.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/LinkTrace.h"
#include "utility/link/PortSearchList.h"

namespace talvo {

CDunvelComm::CDunvelComm(WindowHandle owner) {
    SetWriterPollInterval(kWriterPollMs);
    SetOwnerWindow(std::move(owner));
}

CDunvelComm::~CDunvelComm() {
    Close();
}

int CDunvelComm::TxD(const uint8_t* frame, int length, int timeoutMs) {
    // A frame shorter than kMinFrameLength is refused before frame[3], its command number, is
    // read.
    if (frame == nullptr || length < static_cast<int>(kMinFrameLength)) return 0;
    TraceBytesLine("CDunvelComm::TxD", frame[3], static_cast<size_t>(length), frame, static_cast<size_t>(length));
    if (timeoutMs <= 0) {
        if (Write(frame, length) != length) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDirectWritePauseMs));
        return 1;
    }
    return Enqueue(frame, length, timeoutMs, frame[3]);
}

void CDunvelComm::OnRxTimeout(uint32_t number) {
    Trace("CDunvelComm::OnRxTimeout :: [0x%.8X]\n", number);
    if (number == 0) return;
    // An unanswered probe moves the search on. A late read-all time-out after the search
    // ended must not close the port of a controller that did answer.
    if (number == DEF_DUNVEL_CMD_READALL && IsSearching()) {
        Close();
        // Continues the search with start 0. Cycling follows the list's own setting, which
        // SearchNextPort stored when the search began.
        SearchNextPort(0, CPortSearchList::Instance().Cycling() ? 1 : 0);
        return;
    }
    if (OwnerWindow()) OwnerWindow()->PostMessage(RWM_DUNVEL__RXTIMEOUT, number, 0);
}

int CDunvelComm::EnumeratePorts() {
    return CPortSearchList::Instance().Rebuild();
}

int CDunvelComm::SearchNextPort(int start, int cycle) {
    CPortSearchList& list = CPortSearchList::Instance();
    int port;
    if (start) {
        m_searching = true;
        list.SetCycling(cycle != 0);
        port = list.TakeFirst();
        m_round = SearchRound{};
        m_lastRound = SearchRound{};
        m_completedRounds = 0;
    } else {
        if (!m_searching) return 0;
        bool wrapped = false;
        port = list.TakeNext(&wrapped);
        // When the list wraps, the finished round is kept as LastRound and the counts begin again
        // from zero.
        if (wrapped) {
            m_lastRound = m_round;
            m_round = SearchRound{};
            ++m_completedRounds;
        }
    }
    if (port > 0) ++m_round.ports;
    if (port > 0 && ProbePort(port)) return 1;
    // Port 0 means no port was taken from the list. Only a search that does not cycle ends here.
    if (port == 0 && !list.Cycling()) {
        m_searching = false;
        return 0;
    }
    // The port could not be probed, or no port is present yet: try again in 500 ms.
    if (OwnerWindow()) OwnerWindow()->SetTimer(kSearchRetryTimerId, std::chrono::milliseconds(kSearchRetryMs));
    return 1;
}

int CDunvelComm::ProbePort(int port) {
    SetPortNumber(port);
    SetRs485Switching(false);
    SetLineSettings(SerialLineSettings{9600, 8, 0, 0, 0});
    if (Open(nullptr) != kOpened) {
        // Busy and denied ports are recorded in the current round, so they can be reported once
        // the round is over.
        if (LastOpenFailure() == OpenFailure::Busy) m_round.busy.push_back(port);
        if (LastOpenFailure() == OpenFailure::Denied) m_round.denied.push_back(port);
        return 0;
    }
    std::vector<uint8_t> probe = BuildReadAllRequest();
    return TxD(probe.data(), static_cast<int>(probe.size()), kRequestTimeoutMs);
}

} // namespace talvo
