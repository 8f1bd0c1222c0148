// Everything one run of the shell needs, made current for its lifetime: the
// device, toolkit, utilities and shell records, with the toolkit's and the
// utilities' call-backs installed.
#pragma once

#include "device/device.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "shell/shellutilities.h"
#include "toolkit/toolkit.h"
#include "utilities/utilities.h"

namespace tarvo::shell {

class ShellRun {
 public:
  explicit ShellRun(platform::Machine& machine);
  ShellRun(const ShellRun&) = delete;
  ShellRun& operator=(const ShellRun&) = delete;

 private:
  device::Device device_;
  device::DeviceScope deviceScope_;
  toolkit::Toolkit toolkit_;
  toolkit::ToolkitScope toolkitScope_;
  utilities::Utilities utilities_;
  utilities::UtilitiesScope utilitiesScope_;
  Shell shell_;
  ShellScope shellScope_;
  ShellUtilities services_;
};

}  // namespace tarvo::shell
