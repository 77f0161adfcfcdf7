/*
 * Turns the settings record into named, readable field values and lists which of them differ
 * between two records. A table of rules, built once on first use, gives each field an id, a label
 * key, its block and a render function. The render function reads the record through that block's
 * field class and formats the value. DescribeRecord renders every rule in table order.
 * CompareRecords renders both records only for blocks whose raw bytes differ, and falls back to a
 * hex dump of the block when bytes changed but no rendered text did. The render functions take a
 * non-const record, so both entry points work on copies.
 */
#include "utility/config/RecordSummary.h"

#include <cstdio>
#include <functional>

#include "utility/config/BasicFields.h"
#include "utility/config/CommandText.h"
#include "utility/config/DisplayText.h"
#include "utility/config/NetworkFields.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/ProtocolFile.h"
#include "utility/config/WebmanFields.h"

namespace talvo {

namespace {
using Render = std::function<std::string(SettingsRecord&)>;

// One summary field. CompareRecords decides a change by comparing rendered text, not bytes, so the
// render function alone defines what counts as a difference.
struct FieldRule {
    std::string id;
    std::string labelKey;
    RecordBlock block;
    Render render;
};

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

std::string Dotted(const Ipv4& a) {
    char text[20];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

std::string Number(long value) {
    return std::to_string(value);
}

// Names a code from a fixed list. A code outside the list shows as its number in parentheses, so
// code 5 against a three-item list gives "(5)".
std::string Item(int index, const char* const* items, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count ? items[index] : "(" + Number(index) + ")";
}

// The summary always uses the hexadecimal view, so bytes 0x50 0x0D show as "50 0D" whatever the
// stored character-view bit says.
std::string HexText(const std::vector<uint8_t>& bytes) {
    return FormatCommandBytes(bytes, false);
}

// The push order is the order of the summary lines, and within a block it is also the order of
// CompareRecords entries.
std::vector<FieldRule> BuildRules() {
    std::vector<FieldRule> r;
    // Adds an on/off rule for one masked bit. The lambda captures block, distance and mask by
    // value, so each rule keeps its own bit after this helper returns.
    auto bit = [&r](std::string id, std::string key, RecordBlock block, uint16_t distance, uint8_t mask) {
        r.push_back({std::move(id), std::move(key), block,
                     [=](SettingsRecord& rec) { return OnOff(rec.Bit(block, distance, mask)); }});
    };
    bit("PAD.KEY_BEEP", "IDC_PAD_CHECK_BEEP", RecordBlock::PAD, 0, 0x01);
    // The four power-macro switches share byte 0 of PWRMACRO, one bit each, from 0x01 to 0x08.
    bit("PWRMACRO.START_PD", "IDC_PWRMACRO_CHECK_PONPD", RecordBlock::PWRMACRO, 0, 0x01);
    bit("PWRMACRO.START_PROJECTOR", "IDC_PWRMACRO_CHECK_PONPROJ", RecordBlock::PWRMACRO, 0, 0x02);
    bit("PWRMACRO.STOP_PD", "IDC_PWRMACRO_CHECK_POFFPD", RecordBlock::PWRMACRO, 0, 0x04);
    bit("PWRMACRO.STOP_PROJECTOR", "IDC_PWRMACRO_CHECK_POFFPROJ", RecordBlock::PWRMACRO, 0, 0x08);
    bit("MOTOR.SCREEN_ON", "IDC_MOTOR_CHECK_PROJONM1", RecordBlock::MOTOR, 0, 0x01);
    bit("MOTOR.SCREEN_OFF", "IDC_MOTOR_CHECK_PROJOFFM1", RecordBlock::MOTOR, 0, 0x02);
    bit("MOTOR.LIFT_ON", "IDC_MOTOR_CHECK_PROJONM2", RecordBlock::MOTOR, 0, 0x04);
    bit("MOTOR.LIFT_OFF", "IDC_MOTOR_CHECK_PROJOFFM2", RecordBlock::MOTOR, 0, 0x08);
    // Motor times are read through CBasicFields::MotorSeconds rather than as raw bytes. The text
    // is that result followed by " s".
    const struct {
        const char* id;
        const char* key;
        MotorTime time;
    } times[] = {
        {"MOTOR.SCREEN_OFF_DELAY", "IDC_MOTOR_STATIC_PROJOFFDELAYM1", MotorTime::ScreenOffDelay},
        {"MOTOR.SCREEN_OFF_RUN", "IDC_MOTOR_STATIC_PROJOFFTIMEM1", MotorTime::ScreenOffRun},
        {"MOTOR.SCREEN_ON_DELAY", "IDC_MOTOR_STATIC_PROJONDELAYM1", MotorTime::ScreenOnDelay},
        {"MOTOR.SCREEN_ON_RUN", "IDC_MOTOR_STATIC_PROJONTIMEM1", MotorTime::ScreenOnRun},
        {"MOTOR.LIFT_OFF_DELAY", "IDC_MOTOR_STATIC_PROJOFFDELAYM2", MotorTime::LiftOffDelay},
        {"MOTOR.LIFT_OFF_RUN", "IDC_MOTOR_STATIC_PROJOFFTIMEM2", MotorTime::LiftOffRun},
        {"MOTOR.LIFT_ON_DELAY", "IDC_MOTOR_STATIC_PROJONDELAYM2", MotorTime::LiftOnDelay},
        {"MOTOR.LIFT_ON_RUN", "IDC_MOTOR_STATIC_PROJONTIMEM2", MotorTime::LiftOnRun},
    };
    for (const auto& t : times) {
        // The value is copied out of the loop element so the lambda captures the enum value
        // itself, which outlives the local table.
        MotorTime time = t.time;
        r.push_back({t.id, t.key, RecordBlock::MOTOR,
                     [time](SettingsRecord& rec) { return Number(CBasicFields(rec).MotorSeconds(time)) + " s"; }});
    }

    // Six bytes as upper-case hex pairs joined by dashes: 17 characters, well within the 24-byte
    // buffer.
    r.push_back({"NETWORK.MAC", "IDC_SYSETH_STATIC_MAC", RecordBlock::NETWORK, [](SettingsRecord& rec) {
                     MacAddress m = CNetworkFields(rec).Mac();
                     char text[24];
                     std::snprintf(text, sizeof(text), "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", m[0], m[1], m[2], m[3], m[4],
                                   m[5]);
                     return std::string(text);
                 }});
    r.push_back({"NETWORK.CONTROL_PORT", "IDC_SYSETH_STATIC_CTRLPORT", RecordBlock::NETWORK,
                 [](SettingsRecord& rec) { return Number(CNetworkFields(rec).ControlPort()); }});
    bit("NETWORK.DHCP", "IDC_IPCONF_RADIO_DHCP1", RecordBlock::NETWORK, CNetworkFields::kFlags, 0x01);
    bit("NETWORK.AUTOMATIC_DNS", "IDC_IPCONF_RADIO_AUTODNS1", RecordBlock::NETWORK, CNetworkFields::kFlags, 0x02);
    // Like bit, but renders the four bytes starting at distance as a dotted IPv4 address.
    auto address = [&r](std::string id, std::string key, RecordBlock block, uint16_t distance) {
        r.push_back({std::move(id), std::move(key), block,
                     [=](SettingsRecord& rec) { return Dotted(rec.Address(block, distance)); }});
    };
    address("NETWORK.IP", "IDC_IPCONF_STATIC_IPADDR", RecordBlock::NETWORK, CNetworkFields::kIp);
    address("NETWORK.SUBNET_MASK", "IDC_IPCONF_STATIC_SUBNET", RecordBlock::NETWORK, CNetworkFields::kSubnetMask);
    address("NETWORK.GATEWAY", "IDC_IPCONF_STATIC_GATEWAY", RecordBlock::NETWORK, CNetworkFields::kGateway);
    address("NETWORK.PREFERRED_DNS", "IDC_IPCONF_STATIC_DNS1", RecordBlock::NETWORK, CNetworkFields::kPreferredDns);
    address("NETWORK.ALTERNATE_DNS", "IDC_IPCONF_STATIC_DNS2", RecordBlock::NETWORK, CNetworkFields::kAlternateDns);

    const RecordBlock P = RecordBlock::PROJECTOR;
    r.push_back({"PROJECTOR.NAME", "IDC_PROJ_STATIC_NAME", P,
                 [](SettingsRecord& rec) { return StoredTextForDisplay(CProjectorFields(rec).Name()); }});
    r.push_back({"PROJECTOR.CONTROL_TYPE", "IDC_PROJ_STATIC_TYPE", P, [](SettingsRecord& rec) {
                     return std::string(CProjectorFields(rec).LanControl() ? "LAN" : "RS-232");
                 }});
    // When BaudRate returns no value, the summary shows "-".
    r.push_back({"PROJECTOR.BAUD", "IDC_PROJRS_STATIC_COMM", P, [](SettingsRecord& rec) {
                     auto rate = CProjectorFields(rec).BaudRate();
                     return rate ? Number(static_cast<long>(*rate)) : std::string("-");
                 }});
    // The serial framing fields have an empty label key, meaning no control shows them.
    r.push_back(
        {"PROJECTOR.DATA_BITS", "", P, [](SettingsRecord& rec) { return Number(CProjectorFields(rec).DataBits()); }});
    r.push_back({"PROJECTOR.STOP_BITS", "", P, [](SettingsRecord& rec) {
                     return Item(CProjectorFields(rec).StopBitsCode(), kStopBitItems.data(), kStopBitItems.size());
                 }});
    r.push_back({"PROJECTOR.PARITY", "", P, [](SettingsRecord& rec) {
                     return Item(CProjectorFields(rec).ParityCode(), kParityItems.data(), kParityItems.size());
                 }});
    bit("PROJECTOR.CHARACTER_VIEW", "IDC_PROJRS_CHECK_CHARMODE", P, CProjectorFields::kFlags, 0x02);
    static const char* const kRows[8] = {"PON", "POFF", "IN1", "IN2", "IN3", "IN4", "CUT", "SHOW"};
    // Each command row becomes three rules sharing one label key: send count, interval and command
    // bytes. The row index is cast straight to ProjectorCommand, so kRows must follow that enum's
    // order.
    for (int row = 0; row < 8; ++row) {
        auto command = static_cast<ProjectorCommand>(row);
        std::string id = std::string("PROJECTOR.COMMAND_") + kRows[row];
        std::string key = std::string("IDC_PROJRS_STATIC_") + kRows[row];
        r.push_back({id + "_COUNT", key, P, [command](SettingsRecord& rec) {
                         // The stored count code is zero-based: code 0 shows as "1" and code 2 as
                         // "3".
                         return Number(CProjectorFields(rec).Command(command).sendCountCode + 1);
                     }});
        r.push_back({id + "_INTERVAL", key, P, [command](SettingsRecord& rec) {
                         int code = CProjectorFields(rec).Command(command).intervalCode;
                         return Item(code, kIntervalItems.data(), kIntervalItems.size()) + " s";
                     }});
        r.push_back({id, key, P,
                     [command](SettingsRecord& rec) { return HexText(CProjectorFields(rec).Command(command).bytes); }});
    }
    address("PROJECTOR.LAN_IP", "IDC_PROJPL_STATIC_IPADDR", P, CProjectorFields::kLanIp);
    r.push_back({"PROJECTOR.LAN_PORT", "IDC_PROJPL_STATIC_CTRLPORT", P,
                 [](SettingsRecord& rec) { return Number(CProjectorFields(rec).LanPort()); }});
    for (int input = 1; input <= 4; ++input) {
        r.push_back({"PROJECTOR.LAN_INPUT" + Number(input), "IDC_PROJPL_STATIC_IN" + Number(input), P,
                     [input](SettingsRecord& rec) {
                         return StoredTextForDisplay(CProjectorFields(rec).InputCode(input).c_str());
                     }});
    }
    r.push_back({"PROJECTOR.LAN_PICTURE_TARGET", "IDC_PROJPL_STATIC_CUT", P, [](SettingsRecord& rec) {
                     // The characters '1', '2' and '3' select video, audio or both. Any other
                     // stored character, zero included, shows as "none".
                     char c = CProjectorFields(rec).PictureTarget();
                     return std::string(c == '1' ? "video" : c == '2' ? "audio" : c == '3' ? "video+audio" : "none");
                 }});

    const RecordBlock W = RecordBlock::WEBMAN;
    r.push_back({"WEBMAN.REPORTING", "IDC_WEBMAN_CHECK_ENABLE", W,
                 [](SettingsRecord& rec) { return OnOff(CWebmanFields(rec).Get().reporting); }});
    r.push_back({"WEBMAN.HOST", "IDC_WEBMAN_STATIC_HOST", W,
                 [](SettingsRecord& rec) { return StoredTextForDisplay(CWebmanFields(rec).Get().host); }});
    // The port rule reuses the host's label key, so host and port are labelled by the same
    // control.
    r.push_back({"WEBMAN.PORT", "IDC_WEBMAN_STATIC_HOST", W,
                 [](SettingsRecord& rec) { return Number(CWebmanFields(rec).Get().port); }});
    r.push_back({"WEBMAN.PATH", "IDC_WEBMAN_STATIC_URL", W,
                 [](SettingsRecord& rec) { return StoredTextForDisplay(CWebmanFields(rec).Get().pagePath); }});
    r.push_back({"WEBMAN.INDEX", "IDC_WEBMAN_STATIC_INDEX", W,
                 [](SettingsRecord& rec) { return StoredTextForDisplay(CWebmanFields(rec).Get().uniqueIndex); }});
    return r;
}

const std::vector<FieldRule>& Rules() {
    // A function-local static: it is built on the first call and, under C++11 rules, initialised
    // only once even when threads call concurrently.
    static const std::vector<FieldRule> rules = BuildRules();
    return rules;
}

// Compares the whole block as bytes, so any change, even in a byte no rule reads, makes the block
// count as changed.
bool BlockDiffers(const SettingsRecord& a, const SettingsRecord& b, RecordBlock block) {
    const BlockLayout& layout = GetBlockLayout(block);
    return a.Slice(block, 0, layout.size) != b.Slice(block, 0, layout.size);
}
} // namespace

std::vector<FieldValue> DescribeRecord(const SettingsRecord& record) {
    // A copy, because the render functions need a non-const record.
    SettingsRecord copy = record;
    std::vector<FieldValue> out;
    for (const auto& rule : Rules())
        out.push_back({rule.id, rule.labelKey, rule.block, rule.render(copy)});
    return out;
}

std::vector<FieldDifference> CompareRecords(const SettingsRecord& before, const SettingsRecord& after) {
    SettingsRecord a = before, b = after;
    std::vector<FieldDifference> out;
    // Blocks are visited in enum order, which keeps the output grouped by block.
    for (int i = 0; i < kRecordBlockCount; ++i) {
        RecordBlock block = static_cast<RecordBlock>(i);
        // Unchanged blocks are skipped without rendering, so a field is only reported when its own
        // block's bytes differ.
        if (!BlockDiffers(a, b, block)) continue;
        // Entry count before this block, used afterwards to tell whether any of its rules reported
        // a change.
        size_t found = out.size();
        for (const auto& rule : Rules()) {
            if (rule.block != block) continue;
            std::string was = rule.render(a), now = rule.render(b);
            if (was != now) out.push_back({rule.id, rule.labelKey, block, was, now});
        }
        // Bytes changed but no rendered text did, for instance a NETWORK bit no rule reads. This
        // adds one "NETWORK.OTHER_BYTES" entry showing all 29 bytes before and after in hex.
        if (out.size() == found) {
            const BlockLayout& layout = GetBlockLayout(block);
            out.push_back({std::string(layout.name) + ".OTHER_BYTES", "", block,
                           HexText(a.Slice(block, 0, layout.size)), HexText(b.Slice(block, 0, layout.size))});
        }
    }
    return out;
}

} // namespace talvo
