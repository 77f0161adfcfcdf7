#pragma once
// Text commands that steer running simulators (read by dunvel-sim from its standard input):
//   silent on|off            corrupt N             split on|off         garbage on|off
//   baud N|off               status B0 .. B7       push-status          slot N|auto
//   refuse-record I T        boot-silent-after K   double-answer I      boot-idle MS
// A leading "@K " sends the command to the K-th simulator only (1-based); otherwise to all.
#include <string>
#include <vector>

#include "sim/dunvel/DunvelSimulator.h"

namespace talvo::sim {

// Applies one command line; false (with a reason) when it is not understood.
bool ApplySimCommand(const std::string& line, const std::vector<CDunvelSimulator*>& simulators, std::string* error);

} // namespace talvo::sim
