// Runs a command while its output goes on to the user unchanged and into an
// emulated screen.
#pragma once

#include <string>
#include <vector>

#include "launcher/emulator.h"

namespace tarvo::launcher {

struct Outcome {
  int status = 1;  // the command's exit status (128 + n for signal n; 126/127 when it cannot run)
  int signal = 0;  // the signal that ends tarvo-run itself once the screen is kept, or 0
};

// In a pseudo-terminal of the size of the terminal on standard input, which
// is in raw mode meanwhile: keys go to the command (Ctrl+C as well), its
// output to standard output, window size changes on to it. An interrupt or
// quit signal goes on to the command's foreground job as its key would.
//
// Any other signal whose default is to end the process ends the run: a
// hang-up or termination goes on to the command, any other one hangs its
// terminal up; a command still running after two seconds is killed. The
// terminal's modes are back when this returns, even on such a signal.
Outcome runInTerminal(const std::vector<std::string>& command, Emulator& emulator);

// Without a terminal: standard input shared, standard output and error each
// passed on through a pipe and both shown on the screen. The command shares
// the process group and meets an interrupt itself; a signal that ends the
// run goes on to it as a hang-up or termination, any other as a termination.
Outcome runWithPipes(const std::vector<std::string>& command, Emulator& emulator);

// A signal that ends the run and came only after it: 0 for none.
int signalSinceTheRun();

// Ends the process by `signal` as its default action would, without a core
// file.
[[noreturn]] void endBySignal(int signal);

}  // namespace tarvo::launcher
