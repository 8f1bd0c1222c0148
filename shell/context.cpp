#include "shell/context.h"

#include "saver/saver.h"
#include "shell/mainscreen.h"
#include "toolkit/windows.h"
#include "utilities/context.h"
#include "utilities/saversettings.h"

namespace tarvo::shell {

namespace {
// The screens above the toolkit that its input loop opens.
class ShellUtilities final : public toolkit::UtilityServices {
 public:
  void runSaverSettings() override { utilities::runSaverSettings(); }
  void runScreenSaver() override { saver::runScreenSaver(); }
  uint16_t idleMinutes() override { return utilities::util().settings.idleMinutes; }
};
ShellUtilities shellUtilities;
}  // namespace

ShellRun::ShellRun(platform::Machine& machine)
    : device_(machine),
      deviceScope_(device_),
      toolkitScope_(toolkit_),
      utilitiesScope_(utilities_),
      shellScope_(shell_) {
  toolkit::installToolkitHooks();
  toolkit_.utilities = &shellUtilities;
}

int shellMain(platform::Machine& machine) {
  ShellRun run(machine);
  return runShell();
}

}  // namespace tarvo::shell
