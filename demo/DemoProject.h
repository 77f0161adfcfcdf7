#pragma once
// The demo's project file: its rooms arranged as tabs (buildings), groups (floors) and sites on
// the simulated controllers' loopback ports, plus an annex tab for the controller that never
// answers and the site without an address.
#include <cstdint>
#include <functional>
#include <string>

#include "demo/DemoPlan.h"
#include "manager/model/SiteModel.h"

namespace talvo::demo {

// port: the loopback port of a simulated controller by index.
CSiteModel BuildDemoModel(const DemoPlan& plan, const std::function<uint16_t(int controller)>& port);
// Writes the model as a project file; true when written.
bool WriteDemoProject(const CSiteModel& model, const std::string& path);

} // namespace talvo::demo
