// The palette editor (F9): the red, green and blue levels of the sixteen
// screen colours, changed live in the DAC and kept as the user's palette.
#pragma once

namespace tarvo::utilities {

void runPaletteEditor();

}  // namespace tarvo::utilities
