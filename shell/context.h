// The menu shell's records and the contexts of every layer for one run.
#pragma once

#include <array>
#include <cstdint>

#include "device/context.h"
#include "platform/machine.h"
#include "platform/runcontext.h"
#include "shell/menufiles.h"
#include "toolkit/context.h"
#include "utilities/context.h"

namespace tarvo::shell {

struct Shell {
  MenuTable mainMenu;
  uint16_t networkPresent = 0;  // detectNetWare at start-up
  // The VESA adapter maker's text as start-up found it (empty without
  // VESA), for the system information; at most 39 characters.
  std::array<char, 40> vesaOemName{};
};

// Makes a shell record current for its lifetime.
using ShellScope = platform::RunScope<Shell>;

// The shell of the running program (the current thread's).
inline Shell& sh() { return ShellScope::current(); }

// Everything one run of the shell needs, made current for its lifetime:
// the device, toolkit, utilities and shell records, with the toolkit's and
// the utilities' call-backs installed.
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
};

// The run-time start code: one run of the shell on `machine`.
int shellMain(platform::Machine& machine);

}  // namespace tarvo::shell
