/*
 * Draws ROM glyphs straight into planar video memory. drawText measures the string, turns the
 * alignment into a top-left corner and walks the characters with the pointer hidden; drawGlyph
 * turns each glyph row into bit masks for writeMasked. The text colour goes into Set/Reset once
 * per glyph, before the masked writes that rely on it.
 */
#include "device/text.h"

#include <cstring>

#include "device/device.h"
#include "device/mouse.h"
#include "platform/vgaports.h"

namespace tarvo::device {

namespace {

namespace vga = platform::vga;
constexpr uint16_t kBytesPerLine = 80;

// Fonts 3 and 4, which the shell never selects, are the BIOS's 9-dot
// variants: the 8 x 14 and 8 x 16 glyphs in cells one pixel wider.
constexpr FontCell kFonts[kFontCount] = {
    {8, 8, 3}, {8, 14, 2}, {8, 16, 6}, {9, 14, 5}, {9, 16, 7},
};

// One word write sets both halves: the register index in the low byte, its value in the high byte.
void gc(uint8_t index, uint8_t value) { pc().outWord(vga::kGraphicsIndexPort, uint16_t(index | value << 8)); }

// Set/Reset writing: the read loads the latches, the write stores the
// text colour into the pixels of the mask and keeps the others.
void writeMasked(uint16_t offset, uint8_t mask) {
  gc(vga::kBitMask, mask);
  (void)pc().memory().read8(vga::kVideoWindow + offset);
  pc().memory().write8(vga::kVideoWindow + offset, 0xFF);
}

// Each bit of g twice, leftmost first: 1011 0000 -> 1100 1111 0000 0000.
uint16_t doubledBits(uint8_t g) {
  uint16_t p = 0;
  for (int bit = 7; bit >= 0; --bit) p = uint16_t(p << 2 | ((g >> bit) & 1) * 3);
  return p;
}

}  // namespace

FontCell fontCell(uint16_t font) { return font < kFontCount ? kFonts[font] : FontCell{}; }

void drawGlyph(uint16_t x, uint16_t y, uint8_t code) {
  const DrawState& ds = dev().draw;
  if (ds.font >= kFontCount || ds.sizeMode > 2) return;
  const uint16_t height = kFonts[ds.font].height;
  const platform::FarPtr table = dev().text.glyphTable;
  const platform::FarPtr glyph{table.segment, uint16_t(table.offset + uint16_t(code * height))};
  const uint8_t* rows = pc().memory().hostPointer(glyph);
  // The rows are read through a plain host pointer, so both the first and the last row's address
  // must resolve before anything is drawn.
  if (!rows || !pc().memory().hostPointer(glyph.linear() + height - 1)) return;

  gc(vga::kSetReset, uint8_t(ds.textColour & 0x0F));
  const unsigned s = x & 7;
  uint16_t a = uint16_t(y * kBytesPerLine + x / 8 + dev().display.surfaceOffset);
  for (uint16_t row = 0; row < height; ++row) {
    const uint8_t g = rows[row];
    if (ds.sizeMode == 2) {
      const uint16_t p = doubledBits(g);
      // A doubled row is 16 pixels wide and, shifted by s, can touch three bytes: p = 0xCF00 with
      // s = 3 gives 0x19, 0xE0, 0x00.
      const uint8_t masks[3] = {uint8_t(p >> (8 + s)), uint8_t(p >> s), uint8_t(p << (8 - s))};
      for (int twice = 0; twice < 2; ++twice) {
        for (uint16_t i = 0; i < 3; ++i) writeMasked(uint16_t(a + i), masks[i]);
        a = uint16_t(a + kBytesPerLine);
      }
    } else {
      // The 8-pixel row spread over two bytes: g = 0xFF with s = 3 gives 0x1FE0, so masks 0x1F and
      // 0xE0.
      const uint16_t m = uint16_t(g << (8 - s));
      for (int line = 0; line < (ds.sizeMode == 1 ? 2 : 1); ++line) {
        writeMasked(a, uint8_t(m >> 8));
        writeMasked(uint16_t(a + 1), uint8_t(m));
        a = uint16_t(a + kBytesPerLine);
      }
    }
  }
}

void drawText(uint16_t x, uint16_t y, const char* text) {
  const DrawState& ds = dev().draw;
  const uint16_t n = text ? uint16_t(std::strlen(text)) : 0;
  const FontCell cell = fontCell(ds.font);
  uint16_t w = cell.width, h = cell.height;
  if (ds.sizeMode == 1) {
    h = uint16_t(h * 2);
  } else if (ds.sizeMode == 2) {
    w = uint16_t(w * 2);
    h = uint16_t(h * 2);
  }
  const uint16_t width = uint16_t(w * n);

  uint16_t x0 = x;
  // Text that begins left of the screen wraps to a large number and fails the < 640 test until
  // adding w wraps it back: x = 10 with width 40 starts at 65526, and the third 8-pixel character
  // is the first one drawn, at 6.
  if (ds.horizontalAlign == align::kCentred) x0 = uint16_t(x - (width >> 1));
  else if (ds.horizontalAlign == align::kRight) x0 = uint16_t(x - width);
  uint16_t y0 = uint16_t(y - h);
  if (ds.verticalAlign == align::kCentred) y0 = uint16_t(y - (h >> 1));
  else if (ds.verticalAlign == align::kTop) y0 = y;

  hidePointer();
  for (uint16_t i = 0; i < n; ++i) {
    if (x0 > 0 && x0 < 640 && y0 > 0 && y0 < 480) drawGlyph(x0, y0, uint8_t(text[i]));
    x0 = uint16_t(x0 + w);
  }
  showPointer();
}

}  // namespace tarvo::device
