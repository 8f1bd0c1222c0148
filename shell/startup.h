// Program start and shutdown.
#pragma once

#include <cstdint>

namespace tarvo::shell {

// Returns only when the shell can run; ends the program with exit code 1
// without a VGA adapter or when a system file fails its check.
void startUp();
[[noreturn]] void showSystemFileError(uint16_t fileNumber);
void shutDown();

}  // namespace tarvo::shell
