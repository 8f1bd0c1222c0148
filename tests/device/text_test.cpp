/*
 * Checks text drawing pixel by pixel against a model built from the platform's font tables.
 * glyphPixels works out which pixels a glyph should set, and expectDrawn compares that set with
 * what differs from the background, so both missing and stray pixels fail. The cases cover fonts,
 * size modes, alignment, cells at the screen edges and the hidden surface. Cases that loop refill
 * the planes first, since leftovers from the previous one would count as drawn.
 */
#include "device/text.h"

#include <string>
#include <vector>

#include "device/draw.h"
#include "drawtest.h"
#include "platform/fonts.h"

namespace tarvo::device {
namespace {

// Fonts 1 and 3 share the 8x14 shapes and differ in cell width: font 3 advances 9 pixels, though
// the glyph rows stay 8 bits wide.
const uint8_t* glyphsOf(uint16_t font) {
  switch (font) {
    case 0: return platform::kFont8x8;
    case 1: case 3: return platform::kFont8x14;
    default: return platform::kFont8x16;
  }
}

// The pixels a glyph sets with its cell corner at (x, y), each glyph pixel
// sx wide and sy high; `base` is the video offset of the surface.
Pixels glyphPixels(uint16_t font, uint8_t code, int x, int y, int sx, int sy, uint16_t base = 0) {
  const int height = fontCell(font).height;
  const uint8_t* rows = glyphsOf(font) + code * height;
  Pixels p;
  for (int r = 0; r < height; ++r)
    for (int b = 0; b < 8; ++b) {
      // The highest bit is the leftmost pixel.
      if (!(rows[r] & (0x80 >> b))) continue;
      for (int dy = 0; dy < sy; ++dy)
        for (int dx = 0; dx < sx; ++dx) {
          const int px = x + b * sx + dx, py = y + r * sy + dy;
          // Follows the memory address rather than the screen position, so a pixel past the right
          // edge continues in the next row: x 640 in row 100 is offset 8080, which is x 0 in row
          // 101.
          const uint16_t offset = uint16_t(base + py * 80 + px / 8);
          // Turns the offset back into coordinates counted from address 0. With base 0xEDE0, pixel
          // (21, 10) has offset 61698 and becomes (149, 771).
          p.emplace(offset % 80 * 8 + px % 8, offset / 80);
        }
    }
  return p;
}

class TextTest : public DrawTest {
 protected:
  TextTest() {
    // Background and text colour must differ, or drawn pixels could not be found.
    fillPlanes(5);
    setTextColour(14);
  }
  // Exactly `expected` is drawn, in the text colour; the rest keeps colour 5.
  void expectDrawn(const Pixels& expected, const std::string& what) {
    Pixels drawn = pixelsNot(5);
    EXPECT_EQ(drawn, expected) << what;
    for (auto [x, y] : drawn) {
      ASSERT_EQ(colourAt(uint16_t(y * 80 + x / 8), x % 8), 14) << what;
    }
    // Drawing hides the pointer, so it has to be visible again afterwards.
    EXPECT_TRUE(pointerShown()) << what;
  }
};

TEST_F(TextTest, OkCentredInFont1) {
  setFont(1, 0);
  setTextAlign(1, 1);
  drawText(320, 100, "OK");
  // Two 8-pixel cells are 16 wide and 14 high: 320 - 8 = 312 and 100 - 7 = 93.
  Pixels expected = glyphPixels(1, 'O', 312, 93, 1, 1);
  expected.merge(glyphPixels(1, 'K', 320, 93, 1, 1));
  expectDrawn(expected, "OK");
}

TEST_F(TextTest, GlyphsInEverySizeAndShift) {
  struct Case {
    uint16_t font, sizeMode;
    uint8_t code;
    uint16_t x, y;
    bool hidden;
  } cases[] = {
      {1, 0, 'g', 5, 40, false},     {0, 0, 0x81, 16, 40, false},  // CP437 u umlaut
      {0, 1, 'A', 13, 40, false},    {2, 2, 'W', 3, 40, false},
      {0, 2, 'x', 8, 40, false},     {2, 2, 'M', 7, 40, false},
      {4, 0, 'A', 100, 40, false},   {0, 2, 'Z', 21, 10, true},
      {1, 1, 0xE1, 636, 100, false},  // sharp s, running on into the next row
  };
  for (const Case& c : cases) {
    fillPlanes(5);
    setFont(c.font, c.sizeMode);
    dev().display.surfaceOffset = c.hidden ? DisplayState::hiddenOffset : 0;
    drawGlyph(c.x, c.y, c.code);
    // Size mode 0 is normal, 1 doubles the height, 2 doubles both width and height.
    const int sx = c.sizeMode == 2 ? 2 : 1, sy = c.sizeMode == 0 ? 1 : 2;
    expectDrawn(glyphPixels(c.font, c.code, c.x, c.y, sx, sy, c.hidden ? 0xEDE0 : 0),
                "font " + std::to_string(c.font) + " size " + std::to_string(c.sizeMode) + " code " +
                    std::to_string(c.code));
  }
}

TEST_F(TextTest, DoubleWidthBlockAtX3Covers3To18) {
  setFont(2, 2);
  drawGlyph(3, 40, 0xDB);  // the full block
  // 8 * 2 = 16 pixels from x 3 end at 18, and 16 * 2 = 32 rows from y 40 end at 71. The span
  // touches three bytes, so a lost carry into the third one shows.
  expectDrawn(rect(3, 40, 18, 71), "block");
}

// A corner must lie within 1..639 and 1..479 to be drawn: 0 already counts as outside. The test is
// made per cell, and a skipped cell still moves the position on by its width.
TEST_F(TextTest, CellsWhoseCornerIsOffScreenAreSkippedOneByOne) {
  struct Case {
    uint16_t horizontal, vertical, x, y;
    std::vector<std::pair<int, int>> drawn;  // (character, x0) of each cell drawn
    int y0;
  } cases[] = {
      {0, 2, 0, 50, {{1, 8}, {2, 16}}, 50},        // A at 0 skipped
      {2, 2, 16, 50, {{2, 8}}, 50},                // A at -8 and B at 0 skipped
      {0, 2, 624, 50, {{0, 624}, {1, 632}}, 50},   // C at 640 skipped
      {0, 2, 100, 0, {}, 0},
      {0, 0, 100, 8, {}, 0},                       // bottom-aligned: top at 0
      {0, 0, 100, 9, {{0, 100}, {1, 108}, {2, 116}}, 1},
      {0, 2, 100, 479, {{0, 100}, {1, 108}, {2, 116}}, 479},
      {0, 2, 100, 480, {}, 480},
  };
  setFont(0, 0);
  const char text[] = "ABC";
  for (const Case& c : cases) {
    fillPlanes(5);
    setTextAlign(c.horizontal, c.vertical);
    drawText(c.x, c.y, text);
    Pixels expected;
    for (auto [i, x0] : c.drawn) expected.merge(glyphPixels(0, uint8_t(text[i]), x0, c.y0, 1, 1));
    expectDrawn(expected, "at " + std::to_string(c.x) + "," + std::to_string(c.y));
  }
}

// Horizontal 0, 1, 2 puts x at the left, centre or right of the text; vertical 0, 1, 2 puts y at
// the bottom, centre or top. In font 2, size 2, "AB" is 32 by 32, so right and bottom alignment
// start it at 100 - 32 = 68.
TEST_F(TextTest, AlignmentUsesTheCellOfFontAndSize) {
  struct Case {
    uint16_t font, sizeMode, horizontal, vertical;
    const char* text;
    int x0, y0;  // of the first cell, text at (100, 100)
  } cases[] = {
      {0, 0, 0, 0, "AB", 100, 92},  {0, 0, 1, 1, "AB", 92, 96},   {0, 0, 2, 2, "AB", 84, 100},
      {1, 1, 1, 1, "AB", 92, 86},   {2, 2, 2, 0, "AB", 68, 68},   {3, 0, 0, 2, "AB", 100, 100},
      {3, 0, 1, 1, "ABC", 87, 93},  // 27 pixels: the halving drops the odd one
  };
  for (const Case& c : cases) {
    fillPlanes(5);
    setFont(c.font, c.sizeMode);
    setTextAlign(c.horizontal, c.vertical);
    drawText(100, 100, c.text);
    const int sx = c.sizeMode == 2 ? 2 : 1, sy = c.sizeMode == 0 ? 1 : 2;
    // The advance comes from the cell width, not from the 8 glyph columns, which matters for font
    // 3.
    const int w = fontCell(c.font).width * sx;
    Pixels expected;
    for (int i = 0; c.text[i]; ++i)
      expected.merge(glyphPixels(c.font, uint8_t(c.text[i]), c.x0 + i * w, c.y0, sx, sy));
    expectDrawn(expected, std::string(c.text) + " font " + std::to_string(c.font));
  }
}

TEST_F(TextTest, EmptyTextDrawsNothingAndShowsThePointerAgain) {
  setFont(1, 0);
  drawText(100, 100, "");
  // A null text is treated like an empty one.
  drawText(100, 100, nullptr);
  expectDrawn({}, "empty");
}

}  // namespace
}  // namespace tarvo::device
