/*
 * Builds the simulator's default settings record, plus fixed firmware version bytes and current
 * address bytes. DefaultSettingsRecord fills one SettingsRecord through field helpers that each
 * wrap that same record: basic, then network, then projector, then web manager. It then returns
 * the record.
 */
#include "sim/dunvel/DefaultRecord.h"

#include <string>

#include "utility/config/BasicFields.h"
#include "utility/config/NetworkFields.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/WebmanFields.h"

namespace talvo::sim {

SettingsRecord DefaultSettingsRecord() {
    SettingsRecord record;
    CBasicFields basic(record);
    basic.SetKeyBeep(true);
    basic.SetPowerMacro(PowerMacroBit::StartSwitchesPdContact, true);
    basic.SetPowerMacro(PowerMacroBit::StartSwitchesProjector, true);
    basic.SetMotor(MotorFlag::LowerScreenWhenProjectorOn, true);
    basic.SetMotor(MotorFlag::RaiseScreenWhenProjectorOff, true);
    // times[i] goes to MotorTime value i + 1, so MotorTime(1) gets 5 and MotorTime(8) gets 30.
    const uint8_t times[] = {5, 40, 2, 40, 10, 30, 0, 30};
    for (uint8_t i = 0; i < 8; ++i)
        basic.SetMotorSeconds(static_cast<MotorTime>(i + 1), times[i]);

    NetworkSettings network;
    network.mac = {0x00, 0x1A, 0x7E, 0x10, 0x20, 0x30};
    network.ip = {192, 0, 2, 50};
    network.gateway = {192, 0, 2, 1};
    network.subnetMask = {255, 255, 255, 0};
    network.preferredDns = {192, 0, 2, 53};
    network.alternateDns = {192, 0, 2, 54};
    network.controlPort = 5000;
    // Apply writes the whole NetworkSettings into the record at once, so any field left unset here
    // is written with its default.
    CNetworkFields(record).Apply(network);

    CProjectorFields projector(record);
    projector.SetBaudIndex(4);
    projector.SetLan({192, 0, 2, 60}, 4352);
    const char* inputs[] = {"11", "12", "31", "32"};
    // Input codes are numbered from 1 to 4, not from 0.
    for (int i = 0; i < 4; ++i)
        projector.SetInputCode(i + 1, inputs[i]);
    projector.SetPictureTarget('3');
    projector.SetName("SIM PROJECTOR");
    // One command per ProjectorCommand value, in enum order, each ending in a carriage return. The
    // bytes are stored without a terminating NUL.
    const char* commands[] = {"PWR ON\r",    "PWR OFF\r",   "SOURCE 11\r", "SOURCE 12\r",
                              "SOURCE 31\r", "SOURCE 32\r", "MUTE ON\r",   "MUTE OFF\r"};
    for (int i = 0; i < CProjectorFields::kCommandCount; ++i) {
        std::string text = commands[i];
        // Only the first command (i == 0) gets 1 as its first timing argument; all the others get
        // 0.
        projector.SetCommandTiming(static_cast<ProjectorCommand>(i), i == 0 ? 1 : 0, 1);
        projector.SetCommandBytes(static_cast<ProjectorCommand>(i), std::vector<uint8_t>(text.begin(), text.end()));
    }

    WebmanSettings web;
    web.port = 80;
    web.host = "monitor.example";
    web.pagePath = "/dunvel/report";
    web.uniqueIndex = "SIM-0001";
    CWebmanFields(record).Apply(web);
    return record;
}

std::array<uint8_t, 4> DefaultFirmwareVersion() {
    return {2, 4, 1, 5};
}

// Five 4-byte addresses that repeat ip, gateway, subnetMask, preferredDns and alternateDns from
// DefaultSettingsRecord in that order, so the two must be changed together.
std::array<uint8_t, 20> DefaultCurrentAddresses() {
    return {192, 0, 2, 50, 192, 0, 2, 1, 255, 255, 255, 0, 192, 0, 2, 53, 192, 0, 2, 54};
}

} // namespace talvo::sim
