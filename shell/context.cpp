/*
 * Builds the records of every layer for one run and gives the toolkit a way to open screens of the
 * layers above it. shellMain makes a ShellRun and calls runShell while it lives, since code
 * reached from there uses the current records, as runSystemInfo does through sh().
 */
#include "shell/context.h"

#include "saver/saver.h"
#include "shell/mainscreen.h"
#include "toolkit/windows.h"
#include "utilities/broadcastwindow.h"
#include "utilities/context.h"
#include "utilities/mousesettings.h"
#include "utilities/networkinfo.h"
#include "utilities/paletteeditor.h"
#include "utilities/saversettings.h"
#include "utilities/systeminfo.h"

namespace tarvo::shell {

namespace {
// The screens above the toolkit that its input loop opens.
class ShellUtilities final : public toolkit::UtilityServices {
 public:
  void runNetworkInfo() override { utilities::runNetworkInfo(); }
  void runMouseSettings() override { utilities::runMouseSettings(); }
  void runSaverSettings() override { utilities::runSaverSettings(); }
  void runSystemInfo() override { utilities::runSystemInfo(sh().vesaOemName.data()); }
  void runPaletteEditor() override { utilities::runPaletteEditor(); }
  void runBroadcastWindow() override { utilities::runBroadcastWindow(); }
  void runScreenSaver() override { saver::runScreenSaver(); }
  uint16_t idleMinutes() override { return utilities::util().settings.idleMinutes; }
};
ShellUtilities shellUtilities;
}  // namespace

// Members are set up in the order the class declares them and destroyed in reverse, so each scope
// ends before the record it makes current.
ShellRun::ShellRun(platform::Machine& machine)
    : device_(machine),
      deviceScope_(device_),
      toolkitScope_(toolkit_),
      utilitiesScope_(utilities_),
      shellScope_(shell_) {
  toolkit::installToolkitHooks();
  // The object is static and so outlives toolkit_, which holds only its address.
  toolkit_.utilities = &shellUtilities;
}

int shellMain(platform::Machine& machine) {
  ShellRun run(machine);
  return runShell();
}

}  // namespace tarvo::shell
