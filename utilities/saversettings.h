// The screen saver settings window (F7).
#pragma once

namespace tarvo::utilities {

void runSaverSettings();

}  // namespace tarvo::utilities
