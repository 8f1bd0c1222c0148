// The program the virtual PC runs: the shell's main routine, once it exists.
#pragma once

#include "platform/machine.h"

namespace tarvo::host {

// Runs the program on `machine` and returns its exit code (ProgramExit is
// caught by the caller). nullptr while no program is built into this binary.
using ProgramMain = int (*)(platform::Machine& machine);
ProgramMain programMain();

}  // namespace tarvo::host
