#include "shell/shellrun.h"

#include "toolkit/windows.h"

namespace tarvo::shell {

ShellRun::ShellRun(platform::Machine& machine)
    : device_(machine),
      deviceScope_(device_),
      toolkitScope_(toolkit_),
      utilitiesScope_(utilities_),
      shellScope_(shell_) {
  toolkit::installToolkitHooks();
  toolkit_.utilities = &services_;
}

}  // namespace tarvo::shell
