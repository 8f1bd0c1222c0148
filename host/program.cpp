#include "host/program.h"

#include "shell/context.h"

namespace tarvo::host {

ProgramMain programMain() { return &shell::shellMain; }

}  // namespace tarvo::host
