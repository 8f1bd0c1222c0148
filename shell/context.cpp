#include "shell/context.h"

#include <cassert>

#include "saver/saver.h"
#include "shell/mainscreen.h"
#include "toolkit/windows.h"
#include "utilities/context.h"
#include "utilities/saversettings.h"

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
  // The places where the input loop reaches the screens above it.
  toolkit::UtilityHooks& hooks = toolkit_.utilities;
  hooks.idleMinutes = [] { return utilities::util().settings.idleMinutes; };
  hooks.runScreenSaver = saver::runScreenSaver;
  hooks.runSaverSettings = utilities::runSaverSettings;
}

ShellRun::~ShellRun() { current = previous_; }

int shellMain(platform::Machine& machine) {
  ShellRun run(machine);
  return runShell();
}

}  // namespace tarvo::shell
