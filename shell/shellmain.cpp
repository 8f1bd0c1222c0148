#include "shell/shellmain.h"

#include "shell/mainscreen.h"
#include "shell/shellrun.h"

namespace tarvo::shell {

int shellMain(platform::Machine& machine) {
  ShellRun run(machine);
  return runShell();
}

}  // namespace tarvo::shell
