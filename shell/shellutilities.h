// The screens above the toolkit that its input loop opens, as the shell
// connects them: the utility windows, the screen saver and the idle time.
#pragma once

#include <cstdint>

#include "toolkit/input.h"

namespace tarvo::shell {

class ShellUtilities final : public toolkit::UtilityServices {
 public:
  void runNetworkInfo() override;
  void runMouseSettings() override;
  void runSaverSettings() override;
  void runSystemInfo() override;
  void runPaletteEditor() override;
  void runBroadcastWindow() override;
  void runScreenSaver() override;
  uint16_t idleMinutes() override;
};

}  // namespace tarvo::shell
