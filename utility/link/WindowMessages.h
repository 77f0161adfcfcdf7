#pragma once
// Registered messages of the utility's links. A message is registered by name: the same
// name always yields the same number for the life of the process.
#include <cstdint>
#include <string>

namespace talvo {

using MessageId = uint32_t;

MessageId RegisterWindowMessage(const std::string& name);

// Timer notice of a message window; wParam is the timer id.
inline constexpr MessageId WM_TIMER = 0x0113;

// wParam port number, lParam bytes now in the port's receive buffer (blocking send).
inline const MessageId RWM_SERIALPORT__RXDATA = RegisterWindowMessage("RWM_SERIALPORT__RXDATA");
// wParam port number (0 from the search's retry timer), lParam the awaited command number.
inline const MessageId RWM_SERIALPORT__RXTIMEOUT = RegisterWindowMessage("RWM_SERIALPORT__RXTIMEOUT");
// wParam command number of an accepted reply.
inline const MessageId RWM_DUNVEL__RXDATA = RegisterWindowMessage("RWM_DUNVEL__RXDATA");
// wParam command number of a reply that did not come (over the network: the code of the
// message whose answer did not come, reported while the controller has accepted the utility).
inline const MessageId RWM_DUNVEL__RXTIMEOUT = RegisterWindowMessage("RWM_DUNVEL__RXTIMEOUT");
// wParam 1 when the network link found its controller's host name and runs, 0 when the
// name could not be resolved (the link is then closed, as after a failed start).
inline const MessageId RWM_DUNVEL__RESOLVED = RegisterWindowMessage("RWM_DUNVEL__RESOLVED");
// The network link's controller turned the utility away: wParam the slot number of its
// connection reply (10 or more: every place is taken). The link keeps asking.
inline const MessageId RWM_DUNVEL__REFUSED = RegisterWindowMessage("RWM_DUNVEL__REFUSED");
// lParam one byte from the boot loader during a firmware upload.
inline const MessageId RWM_ATMEGAFW__RXDATA = RegisterWindowMessage("RWM_ATMEGAFW__RXDATA");

// Timer of the port search's retry after a port that could not be probed (500 ms).
inline constexpr uint32_t kSearchRetryTimerId = 1136;
inline constexpr int kSearchRetryMs = 500;

} // namespace talvo
