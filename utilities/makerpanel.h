// The maker panel: a 640 x 58 banner in the hidden surface at the end of
// video memory, which Ctrl+C slides into view above the picture.
#pragma once

namespace tarvo::utilities {

// Clears all of video memory (the visible picture too) with the pointer
// hidden, then draws the panel.
void prepareMakerPanel();
// Draws the panel into the hidden surface; the drawing state and the
// surface offset are left as they were. The texts take the current text
// colour.
void drawMakerPanel();

}  // namespace tarvo::utilities
