// The menu shell's records, one instance each, in one context per run.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runcontext.h"
#include "shell/menufiles.h"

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

}  // namespace tarvo::shell
