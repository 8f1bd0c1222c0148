#include "shell/context.h"

#include <cassert>

#include "shell/mainscreen.h"
#include "toolkit/windows.h"
#include "utilities/context.h"

namespace tarvo::shell {

namespace {
thread_local Shell* current = nullptr;
}  // namespace

Shell& sh() {
  assert(current && "no shell context");
  return *current;
}

ShellRun::ShellRun(platform::Machine& machine)
    : device_(machine),
      deviceScope_(device_),
      toolkitScope_(toolkit_),
      utilitiesScope_(utilities_),
      previous_(current) {
  current = &shell_;
  toolkit::installToolkitHooks();
  toolkit_.utilities.idleMinutes = [] { return utilities::util().settings.idleMinutes; };
}

ShellRun::~ShellRun() { current = previous_; }

int shellMain(platform::Machine& machine) {
  ShellRun run(machine);
  return runShell();
}

}  // namespace tarvo::shell
