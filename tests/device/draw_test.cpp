#include "device/draw.h"

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "device/text.h"
#include "drawtest.h"
#include "platform/videobios.h"

namespace tarvo::device {
namespace {

// Stands in for the toolkit: a top window, the dialog flag, and a record
// of the call-backs the drawing makes.
struct FakeToolkit final : WindowServices {
  struct Call {
    char what;  // 'D' dropCoveredWindows, 'C' setCaptureRect, 'R' releaseCapture
    uint16_t x1, y1, x2, y2;
    bool operator==(const Call&) const = default;
  };
  Rect top{0, 0, 636, 476};
  bool dialog = false;
  int resets = 0;
  std::vector<Call> calls;

  void resetWindows() override { ++resets; }
  Rect topWindowRect() override { return top; }
  bool dialogOpen() override { return dialog; }
  void dropCoveredWindows(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override {
    calls.push_back({'D', a, b, c, d});
  }
  void setCaptureRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override { calls.push_back({'C', a, b, c, d}); }
  void releaseCapture(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override { calls.push_back({'R', a, b, c, d}); }
};

void install(FakeToolkit& f) { dev().windowServices = &f; }

class DrawPrimitivesTest : public DrawTest {
 protected:
  DrawPrimitivesTest() { install(toolkit_); }
  // The window (100, 50)-(300, 200): clip rectangle (100, 50)-(304, 204).
  void useWindow() { toolkit_.top = Rect{100, 50, 300, 200}; }
  FakeToolkit toolkit_;
};

TEST(RoundHalfUp, HalvesGoUpwards) {
  struct Case {
    double v;
    int32_t expected;
  } cases[] = {
      {2.5, 3},   {2.4, 2},   {2.6, 3},    {-2.5, -2},         {-2.6, -3},          {-0.5, 0},
      {0.5, 1},   {3.0, 3},   {-3.0, -3},  {2147483647.0, INT32_MAX}, {2147483647.5, INT32_MIN},
      {-2147483648.0, INT32_MIN}, {1e12, INT32_MIN}, {std::nan(""), INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(roundHalfUp(c.v), c.expected) << c.v;
}

TEST_F(DrawPrimitivesTest, EveryPrimitiveLeavesTheAdapterAsItFoundIt) {
  auto& gc = pc().vga().graphicsController();
  auto& seq = pc().vga().sequencer();
  const std::function<void()> ops[] = {
      [] { putPixelRaw(10, 10, 5); },
      [] { drawLineRaw(10, 10, 100, 40, 5); },
      [] { drawSpanRaw(3, 10, 300, 5); },
      [] { drawRunRaw(10, 10, 40, 5); },
      [] { drawCircleRaw(100, 100, 20, 5); },
      [] { fillBoxRaw(3, 3, 300, 40, 5); },
      [] { drawFrame(10, 10, 100, 100, 5); },
      [] { fillBox(10, 10, 14, 100, 5); },
      [] { fillDisc(100, 100, 10, 5); },
      [] { fillEllipse(200, 200, 30, 10, 5); },
  };
  for (size_t i = 0; i < std::size(ops); ++i) {
    ops[i]();
    EXPECT_EQ(gc.read(5), 0x00) << i;  // write mode 0, read mode 0
    EXPECT_EQ(gc.read(1) & 0x0F, 0x0F) << i;
    EXPECT_EQ(gc.read(3), 0x00) << i;
    EXPECT_EQ(seq.read(2) & 0x0F, 0x0F) << i;
    EXPECT_TRUE(pointerShown()) << i;
  }
}

TEST_F(DrawPrimitivesTest, LinesStepAsTheErrorTermSays) {
  // Points relative to (6, 20), so that the lines cross a byte boundary.
  struct Case {
    int x1, y1, x2, y2;
    Pixels expected;
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {4, 0, 2, 4, {{2, 4}, {3, 3}, {3, 2}, {4, 1}, {4, 0}}},  // drawn from the left end
      {0, 0, 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
      {0, 0, 1, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {2, 2, 2, 2, {{2, 2}}},
  };
  for (const Case& c : cases) {
    planes().clear();
    drawLineRaw(uint16_t(6 + c.x1), uint16_t(20 + c.y1), uint16_t(6 + c.x2), uint16_t(20 + c.y2), 9);
    Pixels expected;
    for (auto [x, y] : c.expected) expected.emplace(6 + x, 20 + y);
    EXPECT_EQ(pixelsNot(0), expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    EXPECT_EQ(pixel(uint16_t(6 + c.x1), uint16_t(20 + c.y1)), 9);
  }
}

TEST_F(DrawPrimitivesTest, SpansAndRunsChangeExactlyTheirPixels) {
  struct Case {
    bool span;
    uint16_t a, b, c;  // span: x1, y, x2; run: x, y1, y2
    Pixels expected;
  } cases[] = {
      {true, 3, 7, 5, rect(3, 7, 5, 7)},          // one byte, both masks
      {true, 8, 7, 15, rect(8, 7, 15, 7)},        // one whole byte
      {true, 5, 7, 10, rect(5, 7, 10, 7)},        // two partial bytes
      {true, 3, 7, 30, rect(3, 7, 30, 7)},        // two whole bytes between
      {true, 3, 7, 38, rect(3, 7, 38, 7)},        // three: a word and a byte
      {true, 0, 7, 639, rect(0, 7, 639, 7)},      // a whole row
      {false, 13, 5, 9, rect(13, 5, 13, 9)},
      {false, 639, 0, 479, rect(639, 0, 639, 479)},
      {false, 0, 8, 8, rect(0, 8, 0, 8)},
  };
  for (const Case& c : cases) {
    fillPlanes(5);
    if (c.span)
      drawSpanRaw(c.a, c.b, c.c, 10);
    else
      drawRunRaw(c.a, c.b, c.c, 10);
    EXPECT_EQ(pixelsNot(5), c.expected) << c.span << " " << c.a << " " << c.b << " " << c.c;
    for (auto [x, y] : c.expected) ASSERT_EQ(pixel(uint16_t(x), uint16_t(y)), 10);
  }
}

TEST_F(DrawPrimitivesTest, CircleOutlineIgnoresTheSurfaceOffset) {
  dev().display.surfaceOffset = DisplayState::hiddenOffset;
  drawCircleRaw(100, 100, 3, 12);
  Pixels expected;
  for (auto [x, y] : Pixels{{0, 3}, {0, -3}, {3, 0}, {-3, 0}, {1, 3}, {-1, 3}, {1, -3}, {-1, -3},
                            {3, 1}, {-3, 1}, {3, -1}, {-3, -1}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}})
    expected.emplace(100 + x, 100 + y);
  EXPECT_EQ(pixelsNot(0), expected);

  planes().clear();
  drawCircleRaw(50, 60, 0, 12);  // radius 0: the centre alone
  EXPECT_EQ(pixelsNot(0), (Pixels{{50, 60}}));
}

TEST_F(DrawPrimitivesTest, HiddenSurfaceRowsStartAt0xEDE0AndWrapIntoTheTop) {
  dev().display.surfaceOffset = DisplayState::hiddenOffset;
  putPixelRaw(9, 3, 7);
  EXPECT_EQ(colourAt(0xEDE0 + 3 * 80 + 1, 1), 7);
  drawRunRaw(2, 56, 59, 6);  // rows 58 and 59 are the screen's rows 0 and 1
  EXPECT_EQ(colourAt(0xEDE0 + 56 * 80, 2), 6);
  EXPECT_EQ(colourAt(0xFFB0, 2), 6);
  EXPECT_EQ(pixel(2, 0), 6);
  EXPECT_EQ(pixel(2, 1), 6);
  fillBoxRaw(8, 57, 23, 58, 3);
  EXPECT_EQ(colourAt(0xFFB1, 0), 3);
  EXPECT_EQ(colourAt(0xFFB2, 7), 3);
  EXPECT_EQ(pixel(8, 0), 3);
  EXPECT_EQ(pixel(23, 0), 3);
  drawLineRaw(0, 57, 7, 58, 4);
  EXPECT_EQ(colourAt(0xFFB0, 0), 4);
  EXPECT_EQ(pixel(7, 0), 4);
  drawSpanRaw(624, 57, 639, 1);
  EXPECT_EQ(colourAt(0xFFFF, 7), 1);
  EXPECT_EQ(pixelsNot(0).count({2, 2}), 0u);  // nothing beyond row 1 of the screen
}

TEST_F(DrawPrimitivesTest, FullScreenBoxForgetsTheWindows) {
  struct Case {
    uint16_t x1, y1, x2, y2;
    int resets;
  } cases[] = {
      {0, 0, 639, 479, 1}, {4, 4, 635, 475, 1}, {5, 0, 639, 479, 0},
      {0, 5, 639, 479, 0}, {0, 0, 634, 479, 0}, {0, 0, 639, 474, 0},
  };
  for (const Case& c : cases) {
    toolkit_.resets = 0;
    fillBoxRaw(c.x1, c.y1, c.x2, c.y2, 2);
    EXPECT_EQ(toolkit_.resets, c.resets) << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
  }
  planes().clear();
  fillBoxRaw(3, 2, 12, 4, 2);
  EXPECT_EQ(pixelsNot(0), rect(3, 2, 12, 4));
}

TEST_F(DrawPrimitivesTest, PutPixelIsClampedOntoTheNearestBorder) {
  useWindow();
  struct Case {
    uint16_t x, y;
    int ex, ey;
  } cases[] = {
      {65535, 60, 304, 60},  // -1 is a large value: the right border
      {10, 60, 100, 60},     {150, 65535, 150, 204}, {150, 10, 150, 50},
      {150, 100, 150, 100},  {0, 0, 100, 50},
  };
  for (const Case& c : cases) {
    planes().clear();
    putPixel(c.x, c.y, 13);
    EXPECT_EQ(pixelsNot(0), (Pixels{{c.ex, c.ey}})) << c.x << "," << c.y;
  }
  fillPlanes(5);
  putPixel(150, 100, 16);  // colours above 15 become 0
  EXPECT_EQ(pixel(150, 100), 0);
  EXPECT_TRUE(pointerShown());
}

TEST_F(DrawPrimitivesTest, GuardedLinesPickTheirRawPrimitive) {
  auto& gc = pc().vga().graphicsController();
  drawLine(100, 50, 100, 50, 7);  // one point, through the column routine
  EXPECT_EQ(pixelsNot(0), (Pixels{{100, 50}}));

  // 9 pixels go through the line routine, 10 through the span routine; the
  // Bit Mask left behind tells which ran.
  planes().clear();
  drawLine(100, 60, 108, 60, 7);
  EXPECT_EQ(pixelsNot(0), rect(100, 60, 108, 60));
  EXPECT_EQ(gc.read(8), 0x08);  // the last pixel alone
  planes().clear();
  drawLine(100, 60, 109, 60, 7);
  EXPECT_EQ(pixelsNot(0), rect(100, 60, 109, 60));
  EXPECT_EQ(gc.read(8), 0xFC);  // the last byte's six pixels

  planes().clear();
  drawLine(200, 60, 196, 50, 20);  // given bottom-up; colour 20 becomes 0
  EXPECT_TRUE(pixelsNot(0).empty());
  fillPlanes(5);
  drawLine(200, 60, 196, 50, 20);
  EXPECT_EQ(pixel(196, 50), 0);
  EXPECT_EQ(pixel(200, 60), 0);
  EXPECT_TRUE(pointerShown());
}

TEST_F(DrawPrimitivesTest, GuardedLinesAreClampedAndDropWhenWhollyOutside) {
  useWindow();
  struct Case {
    uint16_t x1, y1, x2, y2;
    Pixels expected;
  } cases[] = {
      {50, 100, 400, 100, rect(100, 100, 304, 100)},   // both ends pulled in
      {150, 20, 150, 300, rect(150, 50, 150, 204)},
      {150, 300, 150, 20, rect(150, 50, 150, 204)},    // ordered by y first
      {150, 10, 200, 20, {}},                           // above the window
      {150, 300, 200, 260, {}},                         // below it
      {20, 100, 60, 120, {}},                           // left of it
      {400, 100, 450, 120, {}},                         // right of it
      {120, 250, 200, 250, {}},                         // a row below it
  };
  for (const Case& c : cases) {
    planes().clear();
    drawLine(c.x1, c.y1, c.x2, c.y2, 14);
    EXPECT_EQ(pixelsNot(0), c.expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
  // Running right to left the line is not turned round by the clamps.
  planes().clear();
  drawLine(200, 60, 150, 110, 14);
  Pixels p = pixelsNot(0);
  EXPECT_EQ(p.size(), 51u);
  EXPECT_TRUE(p.count({200, 60}) && p.count({150, 110}));
  // Right to left and wholly beside the window it is empty, as left to right.
  for (const Case& c : {Case{60, 100, 20, 120, {}}, Case{450, 100, 400, 120, {}}, Case{310, 60, 306, 70, {}}}) {
    planes().clear();
    drawLine(c.x1, c.y1, c.x2, c.y2, 14);
    EXPECT_EQ(pixelsNot(0), c.expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
  EXPECT_TRUE(pointerShown());
}

// Over the full screen the clip edge lies 4 pixels beyond it; the far ends
// stop at column 639 and row 479 instead of wrapping into the next row.
TEST_F(DrawPrimitivesTest, FullScreenShapesStopAtTheLastColumnAndRow) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    Pixels expected;
  } cases[] = {
      {"line", [] { drawLine(630, 10, 700, 10, 14); }, rect(630, 10, 639, 10)},
      {"run", [] { drawLine(5, 470, 5, 500, 14); }, rect(5, 470, 5, 479)},
      {"line beyond the edge", [] { drawLine(640, 10, 643, 10, 14); }, {}},
      {"frame", [] { drawFrame(630, 470, 700, 500, 14); },
       [] {
         Pixels p = rect(630, 470, 639, 470);
         for (const auto& q : rect(630, 479, 639, 479)) p.insert(q);
         for (const auto& q : rect(630, 470, 630, 479)) p.insert(q);
         for (const auto& q : rect(639, 470, 639, 479)) p.insert(q);
         return p;
       }()},
      {"pixel", [] { putPixel(700, 500, 14); }, (Pixels{{639, 479}})},
  };
  for (const Case& c : cases) {
    planes().clear();
    c.draw();
    EXPECT_EQ(pixelsNot(0), c.expected) << c.name;
  }
}

TEST_F(DrawPrimitivesTest, FrameInColour12CapturesThePointer) {
  useWindow();
  struct Case {
    uint16_t colour;
    char call;
    uint8_t drawn;
  } cases[] = {{12, 'C', 12}, {4, 'R', 4}, {28, 'R', 0}};
  for (const Case& c : cases) {
    fillPlanes(5);
    toolkit_.calls.clear();
    drawFrame(350, 180, 120, 60, c.colour);  // corners in any order; clamped at x 304
    const FakeToolkit::Call call{c.call, 120, 60, 304, 180};
    EXPECT_EQ(toolkit_.calls, std::vector<FakeToolkit::Call>{call}) << c.colour;
    Pixels outline = rect(120, 60, 304, 60);
    outline.merge(rect(120, 180, 304, 180));
    outline.merge(rect(120, 60, 120, 180));
    outline.merge(rect(304, 60, 304, 180));
    EXPECT_EQ(pixelsNot(5), outline);
    EXPECT_EQ(pixel(304, 120), c.drawn);
  }
  // Wholly below the window: nothing drawn, the release still made.
  fillPlanes(5);
  toolkit_.calls.clear();
  drawFrame(120, 300, 200, 250, 4);
  EXPECT_TRUE(pixelsNot(5).empty());
  EXPECT_EQ(toolkit_.calls, (std::vector<FakeToolkit::Call>{{'R', 120, 250, 200, 204}}));
  EXPECT_TRUE(pointerShown());
}

TEST_F(DrawPrimitivesTest, BoxesAreClampedOnlyInsideADialog) {
  useWindow();
  struct Case {
    bool dialog;
    uint16_t x1, y1, x2, y2;
    int ex1, ey1, ex2, ey2;
  } cases[] = {
      {false, 400, 220, 20, 30, 20, 30, 400, 220},   // no dialog: the whole box
      {true, 400, 220, 20, 30, 100, 50, 304, 204},   // a dialog: clipped to its window
      {false, 17, 40, 10, 44, 10, 40, 17, 44},       // 8 wide: columns
      {false, 10, 40, 18, 44, 10, 40, 18, 44},       // 9 wide: rows
      {false, 12, 40, 12, 40, 12, 40, 12, 40},
      {true, 400, 60, 450, 90, 400, 60, 304, 90},     // right of the dialog: nothing drawn
  };
  for (const Case& c : cases) {
    planes().clear();
    toolkit_.calls.clear();
    toolkit_.dialog = c.dialog;
    fillBox(c.x1, c.y1, c.x2, c.y2, 0x1B);  // the low four bits count
    const FakeToolkit::Call drop{'D', uint16_t(c.ex1), uint16_t(c.ey1), uint16_t(c.ex2), uint16_t(c.ey2)};
    EXPECT_EQ(toolkit_.calls, std::vector<FakeToolkit::Call>{drop}) << c.x1;
    EXPECT_EQ(pixelsNot(0), rect(c.ex1, c.ey1, c.ex2, c.ey2)) << c.x1;
    if (c.ex1 <= c.ex2) {
      EXPECT_EQ(pixel(uint16_t(c.ex2), uint16_t(c.ey2)), 0x0B);
    }
  }
  EXPECT_EQ(toolkit_.resets, 0);
  EXPECT_TRUE(pointerShown());
}

TEST_F(DrawPrimitivesTest, CirclesShrinkToTheWindowAndSkipCentresOnItsBorder) {
  struct Case {
    uint16_t xc, yc, r;
  } border[] = {{0, 100, 10}, {640, 100, 10}, {320, 0, 10}, {320, 480, 10}, {65535, 100, 3}};
  for (const Case& c : border) {
    drawCircle(c.xc, c.yc, c.r, 9);
    EXPECT_TRUE(pixelsNot(0).empty()) << c.xc << "," << c.yc;
  }
  drawCircle(10, 100, 50, 9);  // r shrinks to the distance from the left edge
  Pixels p = pixelsNot(0);
  EXPECT_TRUE(p.count({0, 100}) && p.count({20, 100}) && p.count({10, 90}) && p.count({10, 110}));
  EXPECT_EQ(p.count({10, 50}), 0u);
  for (auto [x, y] : p) EXPECT_TRUE(x >= 0 && x <= 20 && y >= 90 && y <= 110) << x << "," << y;

  planes().clear();
  useWindow();
  drawCircle(280, 190, 100, 9);  // nearest edge: bottom 204, so r = 14
  p = pixelsNot(0);
  EXPECT_TRUE(p.count({280, 204}) && p.count({266, 190}));
  EXPECT_EQ(p.count({280, 205}), 0u);
  EXPECT_TRUE(pointerShown());
}

TEST_F(DrawPrimitivesTest, DiscsAndEllipsesFillTheirRows) {
  fillDisc(100, 100, 0, 6);
  fillDiscQuiet(100, 100, 0, 6);
  EXPECT_TRUE(pixelsNot(0).empty());

  // r = 3: half widths 3, round(2.83) = 3, round(2.24) = 2 on rows 0, 1, 2.
  Pixels disc = rect(97, 99, 103, 101);
  disc.merge(rect(98, 98, 102, 98));
  disc.merge(rect(98, 102, 102, 102));
  fillDisc(100, 100, 3, 6);
  EXPECT_EQ(pixelsNot(0), disc);
  planes().clear();
  fillDiscQuiet(100, 100, 3, 6);
  EXPECT_EQ(pixelsNot(0), disc);

  // Each ellipse as bands of rows: up to |dy| rows from the centre, the
  // half width. The tall one needs the rows that close its steep steps.
  struct Ellipse {
    double rx, ry;
    std::vector<std::pair<int, int>> bands;
  } ellipses[] = {
      {4.0, 2.0, {{1, 4}, {2, 3}}},
      {4.0, 12.0, {{3, 4}, {9, 3}, {10, 2}, {12, 1}}},
  };
  for (const Ellipse& e : ellipses) {
    planes().clear();
    fillEllipse(200, 150, e.rx, e.ry, 0x13);  // the low four bits count
    Pixels expected;
    int from = 0;
    for (auto [upTo, half] : e.bands) {
      expected.merge(rect(200 - half, 150 + from, 200 + half, 150 + upTo));
      expected.merge(rect(200 - half, 150 - upTo, 200 + half, 150 - from));
      from = upTo + 1;
    }
    EXPECT_EQ(pixelsNot(0), expected) << e.rx << " x " << e.ry;
    EXPECT_EQ(pixel(200, 150), 3);
  }
  EXPECT_TRUE(pointerShown());
}

TEST_F(DrawPrimitivesTest, SettersLimitTheirValuesAndSetFontFetchesTheGlyphs) {
  setTextColour(15);
  EXPECT_EQ(dev().draw.textColour, 15);
  setTextColour(16);
  EXPECT_EQ(dev().draw.textColour, 0);
  setTextAlign(2, 3);
  EXPECT_EQ(dev().draw.horizontalAlign, 2);
  EXPECT_EQ(dev().draw.verticalAlign, 0);

  using platform::VideoBios;
  struct Case {
    uint16_t font, sizeMode, expectFont, expectSize;
    platform::FarPtr table;
  } cases[] = {
      {0, 0, 0, 0, VideoBios::kFont8x8Table},  {1, 1, 1, 1, VideoBios::kFont8x14Table},
      {2, 2, 2, 2, VideoBios::kFont8x16Table}, {3, 0, 3, 0, VideoBios::kFont8x14Table},
      {4, 0, 4, 0, VideoBios::kFont8x16Table}, {5, 3, 0, 0, VideoBios::kFont8x8Table},
  };
  for (const Case& c : cases) {
    setFont(c.font, c.sizeMode);
    EXPECT_EQ(dev().draw.font, c.expectFont);
    EXPECT_EQ(dev().draw.sizeMode, c.expectSize);
    EXPECT_EQ(dev().text.glyphTable, c.table) << c.font;
  }
}

}  // namespace
}  // namespace tarvo::device
