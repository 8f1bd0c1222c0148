// The program the virtual PC runs: the shell's main routine.
#pragma once

#include "host/run.h"
#include "platform/machine.h"

namespace tarvo::host {

// Runs the program on `machine` and returns its exit code (ProgramExit is
// caught by the caller). Built into the tarvo executable only, so the host
// library stays free of the shell.
using ProgramMain = int (*)(platform::Machine& machine);
ProgramMain programMain();
// The shell's export and import of the menu text.
MenuText programMenuText();

}  // namespace tarvo::host
