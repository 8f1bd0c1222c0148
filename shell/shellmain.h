// The run-time start code of the shell.
#pragma once

#include "platform/machine.h"

namespace tarvo::shell {

// One run of the shell on `machine`, in records of its own: what runShell
// returns.
int shellMain(platform::Machine& machine);

}  // namespace tarvo::shell
