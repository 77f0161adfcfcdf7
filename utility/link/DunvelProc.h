#pragma once
// The utility's session with one DUNVEL controller: it owns at most one link (the serial
// CDunvelComm or the network CDunvelSock), keeps the copy of the controller's settings
// record and information block, sends the requests and takes the replies. It lives for the
// whole run; every method runs on the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>

#include "utility/config/ControllerInfo.h"
#include "utility/config/SettingsRecord.h"
#include "utility/link/DunvelComm.h"
#include "utility/link/DunvelSock.h"
#include "utility/link/MessageWindow.h"

namespace talvo {

class CDunvelProc {
public:
    explicit CDunvelProc(WindowHandle owner = nullptr);
    virtual ~CDunvelProc();
    CDunvelProc(const CDunvelProc&) = delete;
    CDunvelProc& operator=(const CDunvelProc&) = delete;

    // The main form's window, set once when the form is created; every later link reports to it.
    void SetOwnerWindow(WindowHandle owner) { m_owner = std::move(owner); }
    const WindowHandle& OwnerWindow() const { return m_owner; }

    // Starts a serial session; the port search opens the ports.
    int OpenSerial();
    // Starts a network session with "host" or "host:port"; 0 when the link could not be set up.
    // A host name is looked up off this thread: RWM_DUNVEL__RESOLVED(0) to the owner window
    // later says that it was not found.
    int OpenNetwork(const std::string& address);
    void CloseLinks();
    // Back to no controller: not connected, no link, record and information all zero.
    void ClearSession();

    int SendReadAll();
    // Asks for the controller's status bytes (a sign of life on the serial line).
    int SendStatusRequest();
    // Writes n bytes starting `distance` bytes into the block; time-out -1 is the default
    // (n + 10) x 20 ms, 0 awaits no reply. 0 when the run leaves the block or no link exists.
    int WriteBlock(RecordBlock block, uint16_t distance, uint16_t n, const uint8_t* bytes, int timeoutMs = -1);
    // The same with the block named by its first address; any other address is refused.
    int WriteBlock(uint16_t blockBase, uint16_t distance, uint16_t n, const uint8_t* bytes, int timeoutMs = -1);
    // Writes the bytes of one record edit with the edit's time-out.
    int WriteChange(const RecordChange& change);
    int SendProjectorTest(uint8_t action);
    int SendFactoryReset();

    // Checks one reply at the front of the bytes and takes what it carries: 0 wait, 1 not a
    // frame here, or the frame's length with its command number in *number.
    int RxD(const uint8_t* p, uint32_t c, uint8_t* number);
    // Cuts every whole frame out of the serial port's receive buffer.
    void ProcessSerialInput();

    // The first read-all reply of a connection: sets the connected flag and ends the port
    // search. False when the session was already connected.
    bool MarkConnected();
    // Gives a controller without MAC bytes 4 and 5 random ones and writes bytes 0-5 back.
    bool CompleteMacAddress();

    bool IsConnected() const { return m_connected; }
    CDunvelComm* SerialLink() const { return m_serial.get(); }
    CDunvelSock* NetworkLink() const { return m_network.get(); }
    SettingsRecord& Record() { return m_record; }
    const SettingsRecord& Record() const { return m_record; }
    ControllerInfo& Info() { return m_info; }
    const ControllerInfo& Info() const { return m_info; }

private:
    // The serial link when it exists, else the network link; 0 without either.
    int SendFrame(const std::vector<uint8_t>& frame, int timeoutMs);
    // A frame that came over the network, taken on this thread unless the session moved on.
    void TakeNetworkFrame(const std::vector<uint8_t>& frame);

    std::unique_ptr<CDunvelComm> m_serial;
    std::unique_ptr<CDunvelSock> m_network;
    bool m_connected = false;
    SettingsRecord m_record;
    ControllerInfo m_info;
    WindowHandle m_owner;
    // Network replies reach this object only through posted calls holding this token, and
    // only while the link that received them is still the session's.
    std::shared_ptr<CDunvelProc*> m_self;
    uint64_t m_linkGeneration = 0;
};

} // namespace talvo
