/*
 * Runs the utility's one controller session. Opening a serial or network link first closes the old
 * link and clears the session, and clearing raises a generation counter. Requests go out through
 * SendFrame to whichever link exists, serial first. Serial replies are cut from the port buffer on
 * this thread by ProcessSerialInput. Network replies arrive on the socket's thread and are posted
 * back through the owner window, where a weak token and the generation decide whether they still
 * belong to the session. Both paths end in RxD, which checks the frame and applies it to the
 * record and information.
 */
#include "utility/link/DunvelProc.h"

#include "utility/config/MacCompletion.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/DunvelReply.h"
#include "utility/link/LinkTrace.h"

namespace talvo {

// m_self holds a pointer to this object that posted calls reach only through weak copies.
CDunvelProc::CDunvelProc(WindowHandle owner)
    : m_owner(std::move(owner)), m_self(std::make_shared<CDunvelProc*>(this)) {}

CDunvelProc::~CDunvelProc() {
    // Closing first stops the port search and its timer and lets the network link leave the
    // controller. ClearSession then raises the generation, so frames already posted for the old
    // link are dropped.
    CloseLinks();
    ClearSession();
    *m_self = nullptr;
}

int CDunvelProc::OpenSerial() {
    CloseLinks();
    ClearSession();
    m_serial = std::make_unique<CDunvelComm>(m_owner);
    // Always 1: only the serial object is made here, and no port is opened yet.
    return 1;
}

int CDunvelProc::OpenNetwork(const std::string& address) {
    CloseLinks();
    ClearSession();
    // The callbacks run on the socket's thread and capture a weak token, the window and this
    // session's generation, never this. The generation is read after ClearSession raised it, so
    // any later open or clear makes frames of this link stale.
    std::weak_ptr<CDunvelProc*> self = m_self;
    const uint64_t generation = m_linkGeneration;
    WindowHandle window = m_owner;
    CDunvelSock::Callbacks callbacks;
    callbacks.frameAccepted = [self, generation, window](std::vector<uint8_t> frame, uint8_t) {
        if (!window) return;
        // The frame moves into the posted call, so the check and the record update happen on the
        // window's thread.
        window->PostCall([self, generation, frame = std::move(frame)] {
            auto token = self.lock();
            if (token && *token && (*token)->m_linkGeneration == generation) (*token)->TakeNetworkFrame(frame);
        });
    };
    callbacks.statusArrived = [self, generation, window](std::array<uint8_t, 8> status) {
        if (!window) return;
        window->PostCall([self, generation, status] {
            auto token = self.lock();
            if (token && *token && (*token)->m_linkGeneration == generation) (*token)->m_info.SetStatus(status.data());
        });
    };
    m_network = std::make_unique<CDunvelSock>(m_owner, std::move(callbacks));
    return m_network->StartLink(address);
}

void CDunvelProc::CloseLinks() {
    if (m_serial) {
        m_serial->SetSearching(false);
        m_serial->Close();
        // The search retry timer belongs to the owner window, so it is stopped together with the
        // serial link.
        if (m_owner) m_owner->KillTimer(kSearchRetryTimerId);
        m_serial.reset();
    }
    if (m_network) {
        m_network->Disconnect();
        m_network.reset();
    }
}

void CDunvelProc::ClearSession() {
    m_connected = false;
    m_serial.reset();
    m_network.reset();
    m_record.Clear();
    m_info.Clear();
    // Every network frame or status already posted under the old value now fails the generation
    // check in the callbacks.
    ++m_linkGeneration;
}

int CDunvelProc::SendFrame(const std::vector<uint8_t>& frame, int timeoutMs) {
    // When both links exist the serial link is used. The two links take the length as different
    // integer types.
    if (m_serial) return m_serial->TxD(frame.data(), static_cast<int>(frame.size()), timeoutMs);
    if (m_network) return m_network->TxD(frame.data(), static_cast<uint32_t>(frame.size()), timeoutMs);
    return 0;
}

int CDunvelProc::SendReadAll() {
    return SendFrame(BuildReadAllRequest(), kRequestTimeoutMs);
}

int CDunvelProc::SendStatusRequest() {
    return SendFrame(BuildStatusRequest(), kRequestTimeoutMs);
}

int CDunvelProc::WriteBlock(RecordBlock block, uint16_t distance, uint16_t n, const uint8_t* bytes, int timeoutMs) {
    const BlockLayout& layout = GetBlockLayout(block);
    // Example: a block of size 16 takes distance 10 with n 6, since 10 + 6 = 16, but refuses n 7.
    if (n == 0 || bytes == nullptr || distance + n > layout.size) return 0; // a write covers one block only
    std::vector<uint8_t> frame = BuildWriteRequest(static_cast<uint16_t>(layout.base + distance), bytes, n);
    // Any negative time-out takes the default. For n 6 that is (6 + 10) x 20 = 320 ms.
    if (timeoutMs < 0) timeoutMs = DefaultWriteTimeoutMs(n);
    return SendFrame(frame, timeoutMs);
}

int CDunvelProc::WriteBlock(uint16_t blockBase, uint16_t distance, uint16_t n, const uint8_t* bytes, int timeoutMs) {
    // An address that is not a block's first finds no block, and that write returns 0.
    auto block = FindBlockByBase(blockBase);
    return block ? WriteBlock(*block, distance, n, bytes, timeoutMs) : 0;
}

int CDunvelProc::WriteChange(const RecordChange& change) {
    return WriteBlock(change.block, change.distance, static_cast<uint16_t>(change.bytes.size()), change.bytes.data(),
                      change.timeoutMs);
}

int CDunvelProc::SendProjectorTest(uint8_t action) {
    return SendFrame(BuildProjectorTestRequest(action), kRequestTimeoutMs);
}

int CDunvelProc::SendFactoryReset() {
    return SendFrame(BuildFactoryResetRequest(), kRequestTimeoutMs);
}

// *number is set only for an accepted frame and only after the reply has been applied. A caller
// that sees the number can therefore rely on the record already holding the new bytes.
int CDunvelProc::RxD(const uint8_t* p, uint32_t c, uint8_t* number) {
    uint8_t accepted = 0;
    int length = CheckReplyFrame(p, c, &accepted);
    if (length <= 1) return length;
    ApplyReplyFrame(p, static_cast<size_t>(length), m_record, m_info);
    if (number) *number = accepted;
    TraceBytesLine("CDunvelProc::RxD", accepted, static_cast<size_t>(length), p, static_cast<size_t>(length));
    return length;
}

void CDunvelProc::ProcessSerialInput() {
    CDunvelComm* serial = m_serial.get();
    if (!serial) return;
    COMMBUFF& buffer = serial->ReceiveBuffer();
    for (;;) {
        uint8_t number = 0;
        int r;
        {
            auto lock = buffer.lock();
            uint32_t size = buffer.size();
            if (size == 0) return;
            const uint8_t* p = buffer.data();
            // Bytes ahead of a start mark are dropped one by one, so noise cannot stall the
            // buffer.
            if (p[0] != kFrameStart) {
                buffer.consume(1);
                continue;
            }
            // RxD returns 1 for a 0xF1 that begins no frame. Consuming that one byte lets the scan
            // find the next start mark.
            r = RxD(p, size, &number);
            if (r == 0) return; // the rest of the frame is not in yet
            buffer.consume(static_cast<uint32_t>(r));
        }
        // The buffer lock has ended by this point, so signalling and posting happen without it.
        if (r > 1) {
            serial->SignalReply(number);
            // A controller answered on this port: the search ends here, before the notice is
            // handled, so a probe time-out still queued behind it finds no search to go on with.
            if (number == DEF_DUNVEL_CMD_READALL) serial->SetSearching(false);
            if (m_owner) m_owner->PostMessage(RWM_DUNVEL__RXDATA, number, 0);
        }
    }
}

void CDunvelProc::TakeNetworkFrame(const std::vector<uint8_t>& frame) {
    uint8_t number = 0;
    // The notice is dispatched here rather than posted, because this already runs on the window's
    // thread through a posted call.
    if (RxD(frame.data(), static_cast<uint32_t>(frame.size()), &number) > 1 && m_owner)
        m_owner->Dispatch(RWM_DUNVEL__RXDATA, number, 0);
}

bool CDunvelProc::MarkConnected() {
    // Only the first call after a clear returns true, so the caller acts on a new connection once.
    if (m_connected) return false;
    m_connected = true;
    if (m_serial) m_serial->SetSearching(false);
    return true;
}

bool CDunvelProc::CompleteMacAddress() {
    auto change = talvo::CompleteMacAddress(m_record);
    // Returns false when the record needs no completion or when the write could not be sent.
    return change && WriteChange(*change);
}

} // namespace talvo
