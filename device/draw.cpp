#include "device/draw.h"

#include <climits>
#include <cmath>
#include <utility>

#include "device/device.h"
#include "device/mouse.h"
#include "device/text.h"
#include "platform/vgaports.h"
#include "platform/videobios.h"

// Between operations the adapter is in write mode 0 with Enable Set/Reset
// 0x0F, Map Mask 0x0F and function 0; an operation that switches to write
// mode 2 switches back before it returns. Set/Reset and Bit Mask are left as
// last written: every operation sets them before it writes.
namespace tarvo::device {

namespace {

namespace vga = platform::vga;
constexpr uint16_t kBytesPerLine = 80;
constexpr uint16_t kLastColumn = 639, kLastRow = 479;

void gc(uint8_t index, uint8_t value) { pc().outWord(vga::kGraphicsIndexPort, uint16_t(index | value << 8)); }

uint8_t readVideo(uint16_t offset) { return pc().memory().read8(vga::kVideoWindow + offset); }
void writeVideo(uint16_t offset, uint8_t value) { pc().memory().write8(vga::kVideoWindow + offset, value); }
void prefetchVideo(uint16_t offset) { pc().memory().prefetch(vga::kVideoWindow + offset); }
// The read loads the latches, so the write changes only the masked pixels.
void latchAndWrite(uint16_t offset, uint8_t value) {
  (void)readVideo(offset);
  writeVideo(offset, value);
}

uint16_t address(uint16_t x, uint16_t y) {
  return uint16_t(y * kBytesPerLine + x / 8 + dev().display.surfaceOffset);
}
uint8_t pixelBit(uint16_t x) { return uint8_t(0x80 >> (x & 7)); }

uint16_t limitColour(uint16_t colour) { return colour > 15 ? 0 : colour; }

// One row of pixels x1..x2 starting at byte `a`, in write mode 2: partial
// end bytes through the Bit Mask, whole bytes between two at a time.
void spanBytes(uint16_t a, uint16_t x1, uint16_t x2, uint8_t colour) {
  const uint8_t firstMask = uint8_t(0xFF >> (x1 & 7));
  const uint8_t lastMask = uint8_t(0xFF << (7 - (x2 & 7)));
  const uint16_t bytesAfterFirst = uint16_t(x2 / 8 - x1 / 8);
  if (bytesAfterFirst == 0) {
    gc(vga::kBitMask, firstMask & lastMask);
    latchAndWrite(a, colour);
    return;
  }
  gc(vga::kBitMask, firstMask);
  latchAndWrite(a, colour);
  ++a;
  uint16_t whole = uint16_t(bytesAfterFirst - 1);
  if (whole) {
    gc(vga::kBitMask, 0xFF);  // every bit replaced: no latch read needed
    for (uint16_t n = whole / 2; n; --n) {
      writeVideo(a, colour);
      writeVideo(uint16_t(a + 1), colour);
      a = uint16_t(a + 2);
    }
    if (whole & 1) writeVideo(a++, colour);
  }
  gc(vga::kBitMask, lastMask);
  latchAndWrite(a, colour);
}

void refreshClip() {
  const Rect w = topWindowRect();
  dev().clip = Rect{w.left, w.top, uint16_t(w.right + 4), uint16_t(w.bottom + 4)};
}

// The clamps of drawLine, drawFrame and the dialog-bound fillBox: each
// corner is pulled in on the sides it is expected to overshoot.
// The clip edge lies 4 pixels beyond the window, which for the full screen
// is past the last column and row: column 640 would be column 0 of the row
// below, so the far ends stop at the screen's edge.
void clampToClip(uint16_t& x1, uint16_t& y1, uint16_t& x2, uint16_t& y2) {
  const Rect& c = dev().clip;
  if (x2 > c.right) x2 = c.right;
  if (y2 > c.bottom) y2 = c.bottom;
  if (x2 > kLastColumn) x2 = kLastColumn;
  if (y2 > kLastRow) y2 = kLastRow;
  if (x1 < c.left) x1 = c.left;
  if (y1 < c.top) y1 = c.top;
}

void orderAxes(uint16_t& x1, uint16_t& y1, uint16_t& x2, uint16_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

void fillDiscRows(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour, bool withPointer) {
  for (uint16_t i = 0; i < r; ++i) {
    const uint16_t square = uint16_t(r * r - i * i);
    const uint16_t w = uint16_t(roundHalfUp(std::sqrt(double(square))));
    if (withPointer) hidePointer();
    drawSpanRaw(uint16_t(xc - w), uint16_t(yc + i), uint16_t(xc + w), colour);
    drawSpanRaw(uint16_t(xc - w), uint16_t(yc - i), uint16_t(xc + w), colour);
    if (withPointer) showPointer();
  }
}

}  // namespace

// Raw primitives.

void putPixelRaw(uint16_t x, uint16_t y, uint16_t colour) {
  gc(vga::kSetReset, uint8_t(colour & 0x0F));
  gc(vga::kBitMask, pixelBit(x));
  latchAndWrite(address(x, y), 0xFF);
}

void drawLineRaw(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  if (int16_t(x2 - x1) < 0) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const uint16_t dx = uint16_t(x2 - x1);
  const bool down = int16_t(y2 - y1) >= 0;
  const uint16_t dy = down ? uint16_t(y2 - y1) : uint16_t(y1 - y2);
  const uint16_t rowStep = down ? kBytesPerLine : uint16_t(-kBytesPerLine);

  uint16_t a = address(x1, y1);
  uint8_t bit = pixelBit(x1);
  auto plot = [&] {
    gc(vga::kBitMask, bit);
    latchAndWrite(a, 0xFF);
  };
  auto stepRight = [&] {
    bit = uint8_t(bit >> 1);
    if (!bit) {
      bit = 0x80;
      ++a;
    }
  };

  gc(vga::kSetReset, uint8_t(colour & 0x0F));
  plot();
  // The error term is a 16-bit register, as on the PC.
  if (dx > dy) {
    int16_t e = int16_t(-dx);
    for (uint16_t n = dx; n; --n) {
      stepRight();
      e = int16_t(e + 2 * dy);
      if (e >= 0) {
        a = uint16_t(a + rowStep);
        e = int16_t(e - 2 * dx);
      }
      plot();
    }
  } else {
    int16_t e = int16_t(-dy);
    for (uint16_t n = dy; n; --n) {
      a = uint16_t(a + rowStep);
      e = int16_t(e + 2 * dx);
      if (e >= 0) {
        stepRight();
        e = int16_t(e - 2 * dy);
      }
      plot();
    }
  }
}

void drawSpanRaw(uint16_t x1, uint16_t y, uint16_t x2, uint16_t colour) {
  gc(vga::kGraphicsMode, 2);
  spanBytes(address(x1, y), x1, x2, uint8_t(colour & 0x0F));
  gc(vga::kGraphicsMode, 0);
}

void drawRunRaw(uint16_t x, uint16_t y1, uint16_t y2, uint16_t colour) {
  gc(vga::kSetReset, uint8_t(colour & 0x0F));
  gc(vga::kBitMask, pixelBit(x));
  uint16_t a = address(x, y1);
  for (uint32_t n = uint32_t(uint16_t(y2 - y1)) + 1; n; --n) {
    latchAndWrite(a, 0xFF);
    a = uint16_t(a + kBytesPerLine);
  }
}

namespace {

// Calls f at the eight points (p, q) gives around (xc, yc), one in each octant.
template <typename F>
void eightWays(uint16_t xc, uint16_t yc, uint16_t p, uint16_t q, F f) {
  f(uint16_t(xc + p), uint16_t(yc + q));
  f(uint16_t(xc - p), uint16_t(yc + q));
  f(uint16_t(xc + p), uint16_t(yc - q));
  f(uint16_t(xc - p), uint16_t(yc - q));
  f(uint16_t(xc + q), uint16_t(yc + p));
  f(uint16_t(xc - q), uint16_t(yc + p));
  f(uint16_t(xc + q), uint16_t(yc - p));
  f(uint16_t(xc - q), uint16_t(yc - p));
}

}  // namespace

void drawCircleRaw(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour) {
  auto plot = [](uint16_t x, uint16_t y) {
    gc(vga::kBitMask, pixelBit(x));
    latchAndWrite(uint16_t(y * kBytesPerLine + x / 8), 0xFF);
  };
  auto fetch = [](uint16_t x, uint16_t y) { prefetchVideo(uint16_t(y * kBytesPerLine + x / 8)); };
  gc(vga::kSetReset, uint8_t(colour & 0x0F));
  uint16_t a = 0, b = r;
  int16_t d = int16_t(r);
  do {
    if (d < 0) {
      --b;
      d = int16_t(d + 2 * b);
    }
    // The next step reaches new lines at both sides, and the top and bottom
    // move down a line now and then: those bytes are fetched ahead, so that
    // on a picture gone cold in the caches the misses overlap.
    eightWays(xc, yc, uint16_t(a + 1), uint16_t(b - 1), fetch);
    eightWays(xc, yc, a, b, plot);
    d = int16_t(d - 2 * a - 1);
    ++a;
  } while (b > a);
}

void fillBoxRaw(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  if (x1 < 5 && y1 < 5 && x2 >= 635 && y2 >= 475) resetWindows();
  gc(vga::kGraphicsMode, 2);
  uint16_t y = y1;
  for (uint32_t n = uint32_t(uint16_t(y2 - y1)) + 1; n; --n, ++y)
    spanBytes(address(x1, y), x1, x2, uint8_t(colour & 0x0F));
  gc(vga::kGraphicsMode, 0);
}

// Guarded operations.

void putPixel(uint16_t x, uint16_t y, uint16_t colour) {
  colour = limitColour(colour);
  refreshClip();
  const Rect& c = dev().clip;
  if (x > c.right) x = c.right;
  if (y > c.bottom) y = c.bottom;
  if (x > kLastColumn) x = kLastColumn;
  if (y > kLastRow) y = kLastRow;
  if (x < c.left) x = c.left;
  if (y < c.top) y = c.top;
  hidePointer();
  putPixelRaw(x, y, colour);
  showPointer();
}

// The clamps pull each end in on one side only. When they turn an ordered
// pair around, the line lay wholly above, below, left or right of the
// window, and nothing is drawn: the raw routines would otherwise run the
// wrong way round through the whole plane.
void drawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  colour = limitColour(colour);
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  refreshClip();
  const bool leftToRight = x1 <= x2;
  // Right to left the clamps do not see it: tested on the columns it spans.
  const Rect& c = dev().clip;
  if (!leftToRight && (x2 > c.right || x2 > kLastColumn || x1 < c.left)) return;
  clampToClip(x1, y1, x2, y2);
  if (y1 > y2 || (leftToRight && x1 > x2)) return;

  hidePointer();
  if (x1 == x2)
    drawRunRaw(x1, y1, y2, colour);
  else if (y1 == y2 && x2 > uint16_t(x1 + 8))
    drawSpanRaw(x1, y1, x2, colour);
  else
    drawLineRaw(x1, y1, x2, y2, colour);
  showPointer();
}

// A frame (or a dialog-bound box) that the clamps turn round lies wholly
// outside the window and is not drawn, as with drawLine; the call-backs
// into the toolkit are still made.
void drawFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  colour = limitColour(colour);
  orderAxes(x1, y1, x2, y2);
  refreshClip();
  clampToClip(x1, y1, x2, y2);
  if (x1 <= x2 && y1 <= y2) {
    hidePointer();
    drawRunRaw(x1, y1, y2, colour);
    drawSpanRaw(x1, y1, x2, colour);
    drawRunRaw(x2, y1, y2, colour);
    drawSpanRaw(x1, y2, x2, colour);
    showPointer();
  }
  if (colour == 12)
    setCaptureRect(x1, y1, x2, y2);
  else
    releaseCapture(x1, y1, x2, y2);
}

void fillBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  orderAxes(x1, y1, x2, y2);
  if (dialogOpen()) {
    refreshClip();
    clampToClip(x1, y1, x2, y2);
  }
  dropCoveredWindows(x1, y1, x2, y2);
  if (x1 > x2 || y1 > y2) return;
  const uint16_t width = uint16_t(x2 - x1 + 1);
  hidePointer();
  if (width > 8) {
    fillBoxRaw(x1, y1, x2, y2, colour);
  } else {
    // Narrow boxes go column by column, from the right.
    uint16_t x = uint16_t(x1 + width - 1);
    for (;;) {
      drawRunRaw(x, y1, y2, colour);
      if (x == x1) break;
      --x;
    }
  }
  showPointer();
}

void drawCircle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour) {
  refreshClip();
  const Rect& c = dev().clip;
  if (r > uint16_t(c.right - xc)) r = uint16_t(c.right - xc);
  if (r > uint16_t(c.bottom - yc)) r = uint16_t(c.bottom - yc);
  if (r > uint16_t(xc - c.left)) r = uint16_t(xc - c.left);
  if (r > uint16_t(yc - c.top)) r = uint16_t(yc - c.top);
  if (!(c.left < xc && xc < c.right && c.top < yc && yc < c.bottom)) return;
  hidePointer();
  drawCircleRaw(xc, yc, r, colour);
  showPointer();
}

void fillDisc(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour) {
  fillDiscRows(xc, yc, r, colour, true);
}

void fillDiscQuiet(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour) {
  fillDiscRows(xc, yc, r, colour, false);
}

void fillEllipse(uint16_t xc, uint16_t yc, double rx, double ry, uint16_t colour) {
  const double ratio = ry / rx;
  uint16_t previous = 1000;
  // The row counter is a 16-bit register.
  for (uint32_t i = 0; i <= 0xFFFF && double(i) <= rx - rx / 4; ++i) {
    const double s = std::sqrt(rx * rx - double(uint16_t(i * i)));
    const uint16_t w = uint16_t(roundHalfUp(s));
    const uint16_t h = uint16_t(roundHalfUp(double(i) * ratio));
    const uint16_t t = uint16_t(roundHalfUp(s * ratio));
    const uint16_t left = uint16_t(xc - w), right = uint16_t(xc + w);
    const uint16_t below = uint16_t(yc + h), above = uint16_t(yc - h);
    const uint16_t colRight = uint16_t(xc + i), colLeft = uint16_t(xc - i);

    hidePointer();
    drawSpanRaw(xc, below, right, colour);
    drawSpanRaw(left, below, xc, colour);
    drawSpanRaw(xc, above, right, colour);
    drawSpanRaw(left, above, xc, colour);
    drawRunRaw(colRight, yc, uint16_t(yc + t), colour);
    drawRunRaw(colRight, uint16_t(yc - t), yc, colour);
    drawRunRaw(colLeft, yc, uint16_t(yc + t), colour);
    drawRunRaw(colLeft, uint16_t(yc - t), yc, colour);
    if (uint16_t(h - previous) > 1) {
      // A steep step leaves a gap: close it with the rows next to these.
      drawSpanRaw(xc, uint16_t(below - 1), right, colour);
      drawSpanRaw(left, uint16_t(below - 1), xc, colour);
      drawSpanRaw(xc, uint16_t(above + 1), right, colour);
      drawSpanRaw(left, uint16_t(above + 1), xc, colour);
    }
    showPointer();
    previous = h;
  }
}

// Setters of DrawState.

void setTextColour(uint16_t colour) { dev().draw.textColour = limitColour(colour); }

void setTextAlign(uint16_t horizontal, uint16_t vertical) {
  dev().draw.horizontalAlign = horizontal > 2 ? 0 : horizontal;
  dev().draw.verticalAlign = vertical > 2 ? 0 : vertical;
}

void setFont(uint16_t font, uint16_t sizeMode) {
  DrawState& ds = dev().draw;
  ds.font = font >= kFontCount ? 0 : font;
  ds.sizeMode = sizeMode > 2 ? 0 : sizeMode;
  dev().text.glyphTable = pc().videoBios().fontTable(fontCell(ds.font).biosTable);
}

int32_t roundHalfUp(double v) {
  constexpr double kLimit = 2147483648.0;  // 2^31
  if (!(v >= -kLimit && v < kLimit)) return INT32_MIN;
  const double u = std::ceil(v);
  const double r = u - v > 0.5 ? std::floor(v) : u;
  return r < kLimit ? int32_t(r) : INT32_MIN;
}

}  // namespace tarvo::device
