#pragma once
// Shared set-up of the tests that run the utility's links against simulated controllers:
// an event loop, the headless form and the serial devices the port search may use.
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/tests/HeadlessForm.h"
#include "utility/link/tests/TempFolder.h"

namespace talvo::testkit {

// While it lives, the registry stores and the data folder (backups, firmware folder) are
// folders of the test's own, never the user's.
class CPrivateStores {
public:
    CPrivateStores() {
        for (const char* name : kNames) {
            const char* value = ::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("TALVO_MACHINE_DIR", (m_folder.Path() + "/machine").c_str(), 1);
        ::setenv("TALVO_USER_CONFIG_DIR", (m_folder.Path() + "/user").c_str(), 1);
        ::setenv("TALVO_DATA_DIR", (m_folder.Path() + "/data").c_str(), 1);
    }
    ~CPrivateStores() {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                ::setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    const std::string& Path() const { return m_folder.Path(); }

private:
    static constexpr const char* kNames[3] = {"TALVO_MACHINE_DIR", "TALVO_USER_CONFIG_DIR", "TALVO_DATA_DIR"};
    CTempFolder m_folder;
    std::vector<std::optional<std::string>> m_saved;
};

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

    CPrivateStores stores; // before the form, which takes its backup folder from them
    CEventLoop loop;
    std::unique_ptr<CHeadlessForm> form = std::make_unique<CHeadlessForm>(loop);

private:
    CTempFolder m_emptySysfs; // no ports of the machine take part
    std::vector<std::unique_ptr<sim::CDunvelSimulator>> m_sims;
};

} // namespace talvo::testkit
