// Runs a command while its output goes on to the user unchanged and into an
// emulated screen.
#pragma once

#include <string>
#include <vector>

#include "launcher/screen.h"

namespace tarvo::launcher {

// In a pseudo-terminal of the size of the terminal on standard input, which
// is in raw mode meanwhile: keys go to the command (Ctrl+C as well), its
// output to standard output, window size changes on to it. Returns the
// command's exit status (128 + n for signal n; 126/127 when it cannot run).
int runInTerminal(const std::vector<std::string>& command, Screen& screen);

// Without a terminal: standard input shared, standard output and error each
// passed on through a pipe and both shown on the screen.
int runWithPipes(const std::vector<std::string>& command, Screen& screen);

}  // namespace tarvo::launcher
