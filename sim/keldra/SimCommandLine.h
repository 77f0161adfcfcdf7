#pragma once
// Command line of keldra-sim.
#include <string>
#include <vector>

#include "sim/keldra/KeldraSimulator.h"

namespace talvo::sim {

struct SimCommandLine {
    KeldraSimOptions options;
    double seconds = 0; // run time; 0 until interrupted
    bool quiet = false;
    // Script lines also come on standard input while the simulator runs, timed from their arrival.
    bool fromStdin = false;
};

// Fills the command line from the arguments (argv[1..]); false with a reason in error.
bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string* error);
std::string SimUsage();

} // namespace talvo::sim
