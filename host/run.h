// One run of tarvo: command line, machine, script, front end, program, exit status.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvo::platform {
class Machine;
}

namespace tarvo::host {

using Program = std::function<int(platform::Machine&)>;

// Runs `program` (the shell, or a test's own) as the command line `args`
// (without the program name) asks, writing messages to `out` and `err`.
// Returns the exit status: the program's, or 2 for a usage, machine or
// script error, 3 when a headless script ran out.
int run(const std::vector<std::string>& args, const Program& program, std::ostream& out,
        std::ostream& err);

}  // namespace tarvo::host
