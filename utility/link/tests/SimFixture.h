#pragma once
// Shared set-up of the tests that run the utility's links against simulated controllers:
// an event loop, the headless form and the serial devices the port search may use.
#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/HeadlessForm.h"
#include "utility/link/tests/TempFolder.h"

namespace talvo::testkit {

class CSimFixture {
public:
    CSimFixture() {
        CPortRegistry::Instance().SetSystemFolders(m_emptySysfs.Path(), "/dev");
        CPortRegistry::Instance().SetConfiguredDevices({});
    }
    ~CSimFixture() {
        form.reset();
        for (auto& sim : m_sims)
            sim->Stop();
    }

    // Starts a simulator; its serial device is not yet a port until UsePorts names it.
    sim::CDunvelSimulator& AddSimulator(sim::SimulatorOptions options = {}) {
        m_sims.push_back(std::make_unique<sim::CDunvelSimulator>(options));
        m_sims.back()->Start();
        return *m_sims.back();
    }
    // The devices the port search sees, in this order of port numbers.
    void UsePorts(const std::vector<std::string>& devices) {
        for (const auto& device : devices)
            CPortRegistry::Instance().NumberOf(device);
        CPortRegistry::Instance().SetConfiguredDevices(devices);
    }
    static int NumberOf(const std::string& device) { return CPortRegistry::Instance().NumberOf(device); }

    bool Connect(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        form->ConnectSerial();
        return form->RunUntil([&] { return form->Session().IsConnected(); }, timeout);
    }

    CEventLoop loop;
    std::unique_ptr<CHeadlessForm> form = std::make_unique<CHeadlessForm>(loop);

private:
    CTempFolder m_emptySysfs; // no ports of the machine take part
    std::vector<std::unique_ptr<sim::CDunvelSimulator>> m_sims;
};

} // namespace talvo::testkit
