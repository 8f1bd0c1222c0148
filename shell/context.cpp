#include "shell/context.h"

#include <cassert>

#include "saver/saver.h"
#include "shell/mainscreen.h"
#include "toolkit/windows.h"
#include "utilities/broadcastwindow.h"
#include "utilities/context.h"
#include "utilities/networkinfo.h"
#include "utilities/saversettings.h"

namespace tarvo::shell {

namespace {
thread_local Shell* current = nullptr;

// The screens above the toolkit that its input loop opens.
class ShellUtilities final : public toolkit::UtilityServices {
 public:
  void runNetworkInfo() override { utilities::runNetworkInfo(); }
  void runSaverSettings() override { utilities::runSaverSettings(); }
  void runBroadcastWindow() override { utilities::runBroadcastWindow(); }
  void runScreenSaver() override { saver::runScreenSaver(); }
  uint16_t idleMinutes() override { return utilities::util().settings.idleMinutes; }
};
ShellUtilities shellUtilities;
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
  toolkit_.utilities = &shellUtilities;
}

ShellRun::~ShellRun() { current = previous_; }

int shellMain(platform::Machine& machine) {
  ShellRun run(machine);
  return runShell();
}

}  // namespace tarvo::shell
