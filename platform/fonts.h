// The code page 437 ROM fonts of the VGA: 256 glyphs each, one byte per pixel
// row from the top, bit 7 the leftmost pixel. The data is generated from the
// LGPL VGA BIOS image (tools/genfonts.py); the video BIOS copies it into the
// ROM area, scan-out draws text mode with the 8 x 16 font.
#pragma once

#include <cstdint>

namespace tarvo::platform {

extern const uint8_t kFont8x8[256 * 8];
extern const uint8_t kFont8x14[256 * 14];
extern const uint8_t kFont8x16[256 * 16];

}  // namespace tarvo::platform
