/*
 * Models how one controller reacts to datagrams, script actions, random activity and elapsed time,
 * recording what the caller must do in a Reaction rather than sending anything itself. Receive
 * checks the outer frame, handles the request code and builds replies, which Spoil may damage.
 * Apply and ApplyRandomChange change settings and status, Tick stops motors whose run time is
 * over, and NextMotorStop tells when that next falls due. Each of these copies the status first
 * and ends in ChangeStatus, which marks out.statusChanged when the status record differs.
 */
#include "sim/keldra/SimController.h"

#include <cstring>

#include "manager/link/KeldraProtocol.h"

namespace talvo::sim {

using namespace talvo::keldra;

namespace {
// Length of a request the controller accepts, or 0 for codes it does not know.
size_t RequestLength(const uint8_t* bytes, size_t length) {
    // Known codes have fixed lengths, except a memory write, whose length is 5 plus bytes[2], the
    // length given for the inner frame; length >= 3 guards reading bytes[2].
    switch (bytes[1]) {
    case DEF_KELDRA_TCPMSG_KEEPALIVE:
        return 5;
    case DEF_KELDRA_TCPMSG_CONNECTION:
    case DEF_KELDRA_TCPMSG_DISCONNECT:
    case DEF_KELDRA_TCPMSG_STATDATA:
        return 4;
    case DEF_KELDRA_TCPMSG_DMA:
        return length >= 3 ? 5 + static_cast<size_t>(bytes[2]) : 0;
    default:
        return 0;
    }
}

bool IsValidRequest(const uint8_t* bytes, size_t length) {
    if (length < 4 || bytes[0] != kStartMark) return false;
    size_t expected = RequestLength(bytes, length);
    // Unknown codes give 0 and fail here, so Receive's switch only sees the four known codes.
    // Bytes past the expected length are allowed, and only the first expected bytes are checked:
    // the checksum is the second to last of them and the end mark the last.
    if (expected == 0 || length < expected) return false;
    return bytes[expected - 1] == kEndMark && bytes[expected - 2] == OuterChecksum(bytes, expected);
}

uint8_t MotorNibble(uint8_t ms, int motor) {
    // Motor 0 is the low nibble and motor 1 the high one; e.g. ms 0x21 gives 1 for motor 0 and 2
    // for motor 1.
    return motor == 0 ? (ms & 0x0F) : (ms >> 4);
}
uint8_t WithMotorNibble(uint8_t ms, int motor, uint8_t value) {
    // Replaces one nibble and keeps the other: WithMotorNibble(0x21, 0, 3) is 0x23. value must fit
    // in four bits.
    return motor == 0 ? static_cast<uint8_t>((ms & 0xF0) | value) : static_cast<uint8_t>((ms & 0x0F) | (value << 4));
}
// Direction the control byte asks of a motor: up, down, or stopped (none or both bits).
uint8_t CommandedDirection(uint8_t mc, int motor) {
    uint8_t down = motor == 0 ? kMcMotor1Down : kMcMotor2Down;
    uint8_t up = motor == 0 ? kMcMotor1Up : kMcMotor2Up;
    bool wantsUp = mc & up, wantsDown = mc & down;
    if (wantsUp == wantsDown) return 0;
    return wantsUp ? kMotorUp : kMotorDown;
}
} // namespace

void CSimController::Receive(const uint8_t* bytes, size_t length, Clock::time_point now, Reaction& out) {
    out.received = true;
    // A datagram too short to hold a code reports code 0. received is set even for frames rejected
    // below, so every datagram is reported.
    out.code = length >= 2 ? bytes[1] : 0;
    if (!IsValidRequest(bytes, length)) return;
    // A write is logged with its address and data whether or not the controller acts on it.
    const bool write = out.code == DEF_KELDRA_TCPMSG_DMA;
    const uint8_t* inner = bytes + kOffInnerFrame;
    const CheckedInner checked = write ? CheckInnerFrame(inner, bytes[2]) : CheckedInner{};
    // Address and data are taken before the silence check, so a write reaches the log even when
    // the controller is silent or ignores the code.
    const bool validWrite = write && checked.valid && inner[1] == kInnerWrite && inner[6] >= 1;
    if (validWrite) {
        out.address = checked.address;
        out.data = inner[7];
    }
    // Returning here leaves answered false and skips ChangeStatus; nothing has changed yet.
    if (IsSilent(now) || (m_ignoreCode != 0 && out.code == m_ignoreCode)) return;
    ControllerStatus before = m_status;
    out.answered = true;
    switch (out.code) {
    case DEF_KELDRA_TCPMSG_KEEPALIVE:
        out.replies.push_back(Spoil(BuildFrame(DEF_KELDRA_TCPMSG_KEEPALIVE + kReplyOffset, &m_slot, 1)));
        break;
    case DEF_KELDRA_TCPMSG_CONNECTION:
        out.replies.push_back(Spoil(ConnectionReply()));
        // A refusing controller still answers, with its refuse slot, but does not take the sender
        // as a peer.
        if (m_refuseSlot == 0) out.peer = Reaction::Peer::Add;
        break;
    case DEF_KELDRA_TCPMSG_DISCONNECT:
        // A disconnect gets no reply and counts as unanswered.
        out.peer = Reaction::Peer::Remove;
        out.answered = false;
        break;
    case DEF_KELDRA_TCPMSG_STATDATA:
        out.replies.push_back(Spoil(StatusFrame()));
        break;
    case DEF_KELDRA_TCPMSG_DMA: {
        if (!validWrite) {
            out.answered = false;
            return;
        }
        // The answer echoes the inner write frame.
        std::vector<uint8_t> payload{static_cast<uint8_t>(checked.length)};
        payload.insert(payload.end(), inner, inner + checked.length);
        out.replies.push_back(Spoil(BuildFrame(DEF_KELDRA_TCPMSG_DMA + kReplyOffset, payload.data(), payload.size())));
        // The reply is built before the write is applied, so a restart write is still answered
        // even though it starts the silence.
        ApplyMemoryWrite(checked.address, inner[7], now, out);
        break;
    }
    }
    ChangeStatus(before, out);
}

void CSimController::ApplyMemoryWrite(uint32_t address, uint8_t data, Clock::time_point now, Reaction& out) {
    auto setBit = [&](uint8_t bit, bool on) { m_status.pwr = on ? (m_status.pwr | bit) : (m_status.pwr & ~bit); };
    switch (address) {
    case kAddrSystemPower:
        // System and PC power follow any non-zero data. The projector bit is set only for
        // kProjectorOn, so any other value, non-zero ones included, clears it.
        setBit(kPwrSystem, data != 0);
        break;
    case kAddrPcPower:
        setBit(kPwrPc, data != 0);
        break;
    case kAddrProjectorPower:
        setBit(kPwrProjector, data == kProjectorOn);
        break;
    case kAddrMotorControl:
        SetMotorControl(data, now);
        break;
    case kAddrRestart:
        if (data != 0) Restart(now, out);
        break;
    default:
        break; // other memory is not modelled
    }
}

void CSimController::SetMotorControl(uint8_t mc, Clock::time_point now) {
    uint8_t old = m_status.mc;
    m_status.mc = mc;
    for (int motor = 0; motor < 2; ++motor) {
        uint8_t direction = CommandedDirection(mc, motor);
        // Only a motor whose commanded direction changes gets a new nibble and stop time, so
        // repeating "up" while the motor runs does not restart its run timer. A stop command sets
        // the stop time to max, so Tick never acts on it.
        if (direction == CommandedDirection(old, motor)) continue;
        m_status.ms = WithMotorNibble(m_status.ms, motor, direction);
        m_motorStop[motor] = direction == 0 ? Clock::time_point::max() : now + m_timing.motorRunTime;
    }
}

void CSimController::Restart(Clock::time_point now, Reaction& out) {
    m_silentUntil = now + m_timing.restartSilence;
    // Cycles the slot through 1 to 9: 9 becomes 1, 3 becomes 4, and a slot of 200 becomes 3.
    m_slot = static_cast<uint8_t>(m_slot % 9 + 1);
    out.peer = Reaction::Peer::ForgetAll;
}

void CSimController::Apply(const SimAction& action, Clock::time_point now, Reaction& out) {
    ControllerStatus before = m_status;
    switch (action.kind) {
    case ActionKind::Power:
        m_status.pwr = static_cast<uint8_t>(action.value);
        break;
    case ActionKind::Error:
        m_status.err = static_cast<uint8_t>(action.value);
        break;
    case ActionKind::Motor: {
        uint8_t down = action.value == 1 ? kMcMotor1Down : kMcMotor2Down;
        uint8_t up = action.value == 1 ? kMcMotor1Up : kMcMotor2Up;
        // Value 1 picks motor 1's bits and any other value motor 2's, which SetMotorControl
        // handles as motor index 0 and 1. Both bits are cleared first, so "stop" leaves neither
        // set, which reads as stopped.
        uint8_t mc = m_status.mc & ~(down | up);
        if (action.motor == MotorCommand::Up) mc |= up;
        if (action.motor == MotorCommand::Down) mc |= down;
        SetMotorControl(mc, now);
        break;
    }
    case ActionKind::Silent:
        // An amount of 0 means silent until "speak"; fractional seconds are converted to the
        // clock's duration.
        m_silentUntil =
            action.amount > 0
                ? now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(action.amount))
                : Clock::time_point::max();
        break;
    case ActionKind::Speak:
        // Resets the silence end to the clock's epoch; this also overrides the silence set by a
        // restart.
        m_silentUntil = Clock::time_point{};
        break;
    case ActionKind::Refuse:
        m_refuseSlot = static_cast<uint8_t>(action.value);
        break;
    case ActionKind::Accept:
        m_refuseSlot = 0;
        break;
    case ActionKind::Restart:
        Restart(now, out);
        break;
    case ActionKind::Slot:
        // Takes effect with the next keepalive or connection reply. The slot is not in the status
        // record, so no change is reported.
        m_slot = static_cast<uint8_t>(action.value);
        break;
    case ActionKind::Malformed:
        m_fault = action.fault;
        m_faultCount = action.count;
        break;
    case ActionKind::Ignore:
        m_ignoreCode = static_cast<uint8_t>(action.value);
        break;
    case ActionKind::Loss:
        m_lossPercent = action.value;
        break;
    case ActionKind::Delay:
        m_delay = std::chrono::milliseconds(action.value);
        m_jitter = std::chrono::milliseconds(static_cast<int64_t>(action.amount));
        break;
    case ActionKind::Activity:
        m_activityPerMinute = action.amount;
        break;
    case ActionKind::Push:
        m_pushStatus = action.value != 0;
        break;
    }
    ChangeStatus(before, out);
}

void CSimController::ApplyRandomChange(std::mt19937& rng, Clock::time_point now, Reaction& out) {
    static const uint8_t kPowerBits[] = {kPwrSystem, kPwrPc, kPwrProjector};
    static const uint8_t kErrorBits[] = {kErrProjector, kErrAmplifier, kErrKeypad, kErrMemory};
    SimAction action;
    // Picks 0 to 4 toggle one power bit (half the changes), 5 to 7 drive a motor up or down (three
    // tenths), and 8 to 9 toggle one error bit. Each goes through Apply, so the change is reported
    // the same way as a scripted one.
    unsigned pick = rng() % 10;
    if (pick < 5) {
        action.kind = ActionKind::Power;
        action.value = m_status.pwr ^ kPowerBits[rng() % 3];
    } else if (pick < 8) {
        action.kind = ActionKind::Motor;
        action.value = 1 + static_cast<int>(rng() % 2);
        action.motor = rng() % 2 ? MotorCommand::Up : MotorCommand::Down;
    } else {
        action.kind = ActionKind::Error;
        action.value = m_status.err ^ kErrorBits[rng() % 4];
    }
    Apply(action, now, out);
}

void CSimController::Tick(Clock::time_point now, Reaction& out) {
    ControllerStatus before = m_status;
    for (int motor = 0; motor < 2; ++motor) {
        // A stop time equal to now is due. mc is left as it was, so a stopped motor may still have
        // its direction bits set there.
        if (m_motorStop[motor] > now) continue;
        m_motorStop[motor] = Clock::time_point::max();
        if (MotorNibble(m_status.ms, motor) != 0) m_status.ms = WithMotorNibble(m_status.ms, motor, 0);
    }
    ChangeStatus(before, out);
}

CSimController::Clock::time_point CSimController::NextMotorStop() const {
    // This is time_point::max when neither motor is running.
    return std::min(m_motorStop[0], m_motorStop[1]);
}

std::vector<uint8_t> CSimController::TakeStatusFrame() {
    // Goes through Spoil, so each status frame taken here uses up the fault count just as a reply
    // does.
    return Spoil(StatusFrame());
}

std::vector<uint8_t> CSimController::ConnectionReply() const {
    uint8_t payload[kConnectionReplySize - 4] = {};
    // A refusing controller hands out its refuse slot instead of its own. The frame offsets are
    // reduced by 2 to index the payload, and the name is copied without its final byte.
    payload[0] = m_refuseSlot != 0 ? m_refuseSlot : m_slot;
    std::memcpy(payload + kOffSystemType - 2, kSystemTypeName, sizeof(kSystemTypeName) - 1);
    WriteBe32(payload + kOffVersion - 2, kVersion);
    return BuildFrame(DEF_KELDRA_TCPMSG_CONNECTION + kReplyOffset, payload, sizeof(payload));
}

std::vector<uint8_t> CSimController::StatusFrame() const {
    const uint8_t payload[4] = {m_status.err, m_status.pwr, m_status.ms, m_status.mc};
    return BuildFrame(DEF_KELDRA_TCPMSG_STATDATA + kReplyOffset, payload, sizeof(payload));
}

std::vector<uint8_t> CSimController::Spoil(std::vector<uint8_t> frame) {
    // Frames shorter than 4 bytes go out unchanged and leave the fault count alone.
    if (m_fault == ReplyFault::None || frame.size() < 4) return frame;
    switch (m_fault) {
    case ReplyFault::BadChecksum:
        frame[frame.size() - 2] ^= 0x01;
        break;
    case ReplyFault::BadEndMark:
        frame.back() = 0x00;
        break;
    case ReplyFault::Truncated:
        frame.pop_back();
        break;
    case ReplyFault::UnknownCode:
        frame[1] = 0x5F;
        // The checksum is recomputed, so only the code is wrong.
        frame[frame.size() - 2] = OuterChecksum(frame.data(), frame.size());
        break;
    case ReplyFault::Garbage:
        // Byte 0 is kept; every later byte is overwritten with a fixed pattern.
        for (size_t i = 1; i < frame.size(); ++i)
            frame[i] = static_cast<uint8_t>(i * 37 + 11);
        break;
    case ReplyFault::TwoMessages: {
        std::vector<uint8_t> copy = frame;
        frame.insert(frame.end(), copy.begin(), copy.end());
        break;
    }
    case ReplyFault::None:
        break;
    }
    // A count of -1 never reaches 0, so that fault lasts until "malformed off"; with count 2, the
    // second spoiled frame resets the fault to None.
    if (m_faultCount > 0 && --m_faultCount == 0) m_fault = ReplyFault::None;
    return frame;
}

void CSimController::ChangeStatus(const ControllerStatus& before, Reaction& out) const {
    // Only ever sets the flag, so a later step in the same Reaction cannot clear an earlier
    // change.
    if (!(before == m_status)) out.statusChanged = true;
}

} // namespace talvo::sim
