#include "utilities/makerpanel.h"

#include <string>

#include "device/drawtest.h"
#include "device/draw.h"
#include "platform/fonts.h"
#include "toolkit/toolkit.h"

namespace tarvo::utilities {
namespace {

using device::DisplayState;
using device::DrawState;

class MakerPanelTest : public device::DrawTest {
 protected:
  // Every pixel of an 8 x 8 glyph cell drawn at panel (x0, y0): the text
  // colour where the glyph has a pixel, the cyan field elsewhere.
  void expectGlyphCell(uint8_t code, int x0, int y0, int sx, int sy, uint8_t colour) {
    const uint8_t* rows = platform::kFont8x8 + code * 8;
    for (int r = 0; r < 8 * sy; ++r)
      for (int c = 0; c < 8 * sx; ++c) {
        const bool set = rows[r / sy] & (0x80 >> (c / sx));
        ASSERT_EQ(hiddenPixel(uint16_t(x0 + c), uint16_t(y0 + r)), set ? colour : 3)
            << "code " << int(code) << " at " << x0 + c << "," << y0 + r;
      }
  }
  void expectLine(const std::string& text, int x0, int y0, int sx, int sy, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i)
      expectGlyphCell(uint8_t(text[i]), x0 + int(i) * 8 * sx, y0, sx, sy, colour);
  }

  toolkit::Toolkit toolkit_;
  toolkit::ToolkitScope toolkitScope_{toolkit_};
};

TEST_F(MakerPanelTest, DrawsItsLayoutIntoTheHiddenSurfaceOnly) {
  fillPlanes(5);
  DrawState& ds = device::dev().draw;
  ds = DrawState{1, 1, 0, 2, 2};  // the texts take colour 1
  drawMakerPanel();

  EXPECT_EQ(device::dev().display.surfaceOffset, 0u);
  EXPECT_EQ(ds.textColour, 1);
  EXPECT_EQ(ds.font, 1);
  EXPECT_EQ(ds.sizeMode, 0);
  EXPECT_EQ(ds.horizontalAlign, 2);
  EXPECT_EQ(ds.verticalAlign, 2);
  const uint32_t untouched = platform::expandPlaneBits(5);
  for (uint32_t offset = 0; offset < DisplayState::hiddenOffset; ++offset)
    ASSERT_EQ(planes().planes(uint16_t(offset)), untouched) << offset;

  struct Point {
    uint16_t x, y;
    uint8_t colour;
  } points[] = {
      // the black box and the light cyan frame around the cyan field
      {0, 0, 0}, {0, 30, 0}, {320, 56, 0}, {639, 57, 0}, {1, 1, 11}, {320, 1, 11}, {639, 1, 11},
      {1, 30, 11}, {639, 30, 11}, {320, 55, 11}, {2, 2, 3}, {320, 45, 3}, {638, 54, 3},
      // the red rule and its tail
      {25, 31, 3}, {26, 31, 4}, {200, 32, 4}, {400, 31, 4}, {401, 32, 3}, {200, 33, 3},
      {405, 35, 4}, {411, 36, 4}, {412, 35, 3}, {408, 37, 3}, {417, 39, 4}, {420, 40, 4},
      {421, 39, 3},
      // the emblem, clear of the tail
      {358, 8, 0}, {434, 27, 0}, {434, 53, 0}, {423, 53, 0}, {360, 24, 8}, {430, 50, 8},
      {380, 13, 14}, {428, 30, 14}, {429, 48, 14}, {400, 20, 3}, {380, 40, 3}, {422, 45, 3},
  };
  for (const Point& p : points)
    EXPECT_EQ(hiddenPixel(p.x, p.y), p.colour) << p.x << "," << p.y;

  // The maker line: 16 x 16 cells centred on 200, bottom on 30.
  expectLine("Tarvo Projekt", 200 - 13 * 16 / 2, 30 - 16, 2, 2, 1);
  // The product line: a tall T and the small rest in the cells beside it.
  expectLine("T", 156, 37, 1, 2, 1);
  expectLine("ARVO Serie", 164, 44, 1, 1, 1);
  EXPECT_EQ(hiddenPixel(170, 38), 3);  // above the small letters
  // The contact block.
  expectLine("Tarvo-Team", 440, 8, 1, 1, 1);
  expectLine("Virtueller PC", 440, 19, 1, 1, 1);
  expectLine("Linux / SDL2", 440, 30, 1, 1, 1);
  expectLine("kein Telefon", 440, 42, 1, 1, 1);
}

TEST_F(MakerPanelTest, PrepareClearsAllOfVideoMemoryFirst) {
  fillPlanes(5);
  prepareMakerPanel();
  EXPECT_TRUE(pointerShown());
  for (uint32_t offset = 0; offset < DisplayState::hiddenOffset; ++offset)
    ASSERT_EQ(planes().planes(uint16_t(offset)), 0u) << offset;
  EXPECT_EQ(hiddenPixel(10, 10), 3);
  expectLine("Tarvo Projekt", 96, 14, 2, 2, 0);  // the start-up text colour
}

}  // namespace
}  // namespace tarvo::utilities
