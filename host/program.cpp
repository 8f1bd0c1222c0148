#include "host/program.h"

namespace tarvo::host {

// The shell is not built yet.
ProgramMain programMain() { return nullptr; }

}  // namespace tarvo::host
