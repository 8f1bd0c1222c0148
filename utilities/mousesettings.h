// The mouse settings window (F6): what the driver reports about itself and
// the pointer speed on each axis.
#pragma once

namespace tarvo::utilities {

void runMouseSettings();

}  // namespace tarvo::utilities
