/*
 * Wires one controller and one boot loader to a serial and a network port, and starts or stops
 * those ports as the options ask.
 */
#include "sim/dunvel/DunvelSimulator.h"

namespace talvo::sim {

CDunvelSimulator::CDunvelSimulator(SimulatorOptions options)
    : m_options(options), m_serial(m_controller, m_bootLoader), m_net(m_controller) {}

CDunvelSimulator::~CDunvelSimulator() {
    Stop();
}

bool CDunvelSimulator::Start() {
    m_controller.SetSilent(m_options.silent);
    m_serial.SetBaud(m_options.baud);
    m_serial.SetBootLoaderIdle(m_options.bootLoaderIdle);
    if (m_options.serial && !m_serial.Start()) return false;
    // If the network port fails, the serial port that is already running is stopped too, so a
    // false return leaves nothing open.
    if (m_options.udpPort >= 0 && !m_net.Start(static_cast<uint16_t>(m_options.udpPort))) {
        Stop();
        return false;
    }
    return true;
}

void CDunvelSimulator::Stop() {
    m_net.Stop();
    m_serial.Stop();
}

} // namespace talvo::sim
