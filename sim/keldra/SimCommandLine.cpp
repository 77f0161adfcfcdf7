/*
 * Reads keldra-sim's arguments into a SimCommandLine. ParseSimCommandLine walks them in order and
 * takes "--quiet" and "--stdin" alone, but every other option together with the next argument as
 * its value. Numbers are checked through ToNumber and script lines through the SimAction parsers.
 * The port range is checked only after all arguments are read, so the order of --base-port and
 * --count does not matter. SimUsage returns the help text.
 */
#include "sim/keldra/SimCommandLine.h"

#include <cstdlib>

namespace talvo::sim {

std::string SimUsage() {
    return "usage: keldra-sim [options]\n"
           "  --count N             controllers (default 1)\n"
           "  --base-port P         first port on 127.0.0.1; 0 picks free ports and prints them (default 0)\n"
           "  --run-time MS         how long the screen and lift move (default 5000)\n"
           "  --restart-silence MS  how long a restarting controller stays silent (default 3000)\n"
           "  --activity R          random status changes per controller and minute\n"
           "  --loss P              percentage of datagrams lost\n"
           "  --delay MS            replies and pushes leave this much later\n"
           "  --jitter MS           and up to this much more, at random\n"
           "  --seed S              seed of the random activity, loss and jitter\n"
           "  --at \"LINE\"           one script line: <seconds> <who> <action> [arguments]\n"
           "  --script FILE         script lines from a file\n"
           "  --log FILE            every received message, a line each\n"
           "  --change-log FILE     every status change with its monotonic time, a line each\n"
           "  --seconds N           stop after N seconds (default: run until interrupted)\n"
           "  --quiet               print only the ports and \"ready\"\n"
           "  --stdin               also read script lines from standard input while running; their\n"
           "                        seconds count from the line's arrival (\"0 0-99 silent\": now)\n"
           "Script actions: power, error, motor, silent, speak, refuse, accept, restart, slot,\n"
           "malformed, ignore, loss, delay, activity, push (see sim/keldra/SimAction.h).\n";
}

namespace {
// Accepts the whole text as one number within [low, high]. Fractions pass, so callers that cast to
// int keep only the whole part: "--count 2.9" gives 2 controllers.
bool ToNumber(const std::string& text, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}
} // namespace

bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--quiet") {
            out.quiet = true;
            continue;
        }
        if (name == "--stdin") {
            out.fromStdin = true;
            continue;
        }
        // Every remaining option needs a value. A final "--help" fails with an empty reason;
        // "--help" followed by another word consumes that word and then fails as an unknown
        // option.
        if (i + 1 >= args.size()) return fail(name == "--help" ? "" : "missing value after " + name);
        const std::string& value = args[++i];
        double number = 0;
        if (name == "--count") {
            if (!ToNumber(value, 1, 20000, number)) return fail("--count needs 1 to 20000");
            out.options.count = static_cast<int>(number);
        } else if (name == "--base-port") {
            if (!ToNumber(value, 0, 65535, number)) return fail("--base-port needs 0 to 65535");
            out.options.basePort = static_cast<int>(number);
        } else if (name == "--run-time") {
            if (!ToNumber(value, 0, 3600000, number)) return fail("--run-time needs milliseconds");
            out.options.timing.motorRunTime = std::chrono::milliseconds(static_cast<int64_t>(number));
        } else if (name == "--restart-silence") {
            if (!ToNumber(value, 0, 3600000, number)) return fail("--restart-silence needs milliseconds");
            out.options.timing.restartSilence = std::chrono::milliseconds(static_cast<int64_t>(number));
        } else if (name == "--activity") {
            if (!ToNumber(value, 0, 60000, out.options.activityPerMinute)) return fail("--activity needs a rate");
        } else if (name == "--loss") {
            if (!ToNumber(value, 0, 100, number)) return fail("--loss needs 0 to 100");
            out.options.lossPercent = static_cast<int>(number);
        } else if (name == "--delay") {
            if (!ToNumber(value, 0, 60000, number)) return fail("--delay needs 0 to 60000 ms");
            out.options.delayMs = static_cast<int>(number);
        } else if (name == "--jitter") {
            if (!ToNumber(value, 0, 60000, number)) return fail("--jitter needs 0 to 60000 ms");
            out.options.jitterMs = static_cast<int>(number);
        } else if (name == "--seed") {
            // The upper bound is the largest uint32_t value, so the cast below never wraps.
            if (!ToNumber(value, 0, 4294967295.0, number)) return fail("--seed needs a number");
            out.options.seed = static_cast<uint32_t>(number);
        } else if (name == "--at") {
            ScriptEntry entry;
            std::string reason;
            // Blank and comment lines are refused too, since an --at value must hold one entry;
            // for those the reason stays empty.
            if (ParseScriptLine(value, entry, &reason) != ParseResult::Entry)
                return fail("--at \"" + value + "\": " + reason);
            out.options.script.push_back(entry);
        } else if (name == "--script") {
            // LoadScriptFile writes its own reason with the file and line number, so error is
            // passed straight through; entries read before a bad line stay in the script.
            if (!LoadScriptFile(value, out.options.script, error)) return false;
        } else if (name == "--log") {
            out.options.logPath = value;
        } else if (name == "--change-log") {
            out.options.changeLogPath = value;
        } else if (name == "--seconds") {
            if (!ToNumber(value, 0, 1e9, out.seconds)) return fail("--seconds needs a number");
        } else {
            return fail("unknown option " + name);
        }
    }
    // Checked once all arguments are read: --base-port 65000 with --count 600 would end at port
    // 65599, so it is refused. Base port 0 skips the check because the system then picks the
    // ports.
    if (out.options.basePort > 0 && out.options.basePort + out.options.count - 1 > 65535)
        return fail("--base-port plus --count goes past port 65535");
    return true;
}

} // namespace talvo::sim
