// The screen saver settings window (F7).
#pragma once

namespace tarvo::saver {

void runSaverSettings();

}  // namespace tarvo::saver
