/*
 * Draws title bars, sliders and the save-failure message on a virtual screen and reads back
 * pixels, zone keys and the draw state. The fixture first opens the base and main windows, so a
 * widget has a top window to draw in and a level for its zones. Expected text is not stored: the
 * tests draw the same string with the device layer and compare the pixels of the text colour. That
 * reference is painted over the widget itself, so the widget's own pixels have to be collected
 * first.
 */
#include "toolkit/widgets.h"

#include <initializer_list>
#include <string>
#include <tuple>

#include "device/draw.h"
#include "device/text.h"
#include "device/windowservices.h"
#include "toolkittest.h"

namespace tarvo::toolkit {
namespace {

class WidgetsTest : public ToolkitTest {
 protected:
  WidgetsTest() {
    openBaseWindow();
    openWindow(0, 0, 640, 480, 1, 1);  // the main window, body colour 1
  }

  // What drawText itself puts into `area` (first filled with `ground`) for
  // the text centred both ways at (x, y) in `font` and `colour`: the pixels
  // of that colour.
  Pixels referenceText(Rect area, uint8_t ground, uint16_t font, uint8_t colour,
                       std::initializer_list<std::tuple<uint16_t, uint16_t, const char*>> texts) {
    // Wipes what the widget drew in the area, so callers must already hold its pixels. The font,
    // colour and alignment set below also stay changed afterwards.
    device::fillBoxRaw(area.left, area.top, area.right, area.bottom, ground);
    device::setFont(font, 0);
    device::setTextColour(colour);
    device::setTextAlign(1, 1);
    for (const auto& [x, y, text] : texts) device::drawText(x, y, text);
    return pixelsOfColour(area, colour);
  }
};

TEST_F(WidgetsTest, SaveSlotsAreIndependent) {
  auto& draw = device::dev().draw;
  draw = {3, 1, 0, 1, 1};
  saveDrawState(1);
  draw = {15, 2, 2, 0, 0};
  saveDrawState(2);  // a clock update in the middle of a widget
  // Differs from both saved states, so a restore that did nothing would be noticed.
  draw = {9, 0, 1, 2, 2};
  restoreDrawState(2);
  EXPECT_EQ(draw.textColour, 15);
  restoreDrawState(1);
  EXPECT_EQ(draw.textColour, 3);
  EXPECT_EQ(draw.font, 1);
  EXPECT_EQ(draw.horizontalAlign, 1);
  restoreDrawState(3);  // no such slot: nothing changes
  EXPECT_EQ(draw.textColour, 3);
}

TEST_F(WidgetsTest, TitleBarFillsTheTopOfTheTopWindowAndCentresItsText) {
  // The centre is the middle of the top window's entry, rounded down, and 14 rows below its top.
  // The window opened to 401 has its entry end at 397, so (60 + 397) / 2 gives 228, and 40 + 14
  // gives 54.
  struct Case {
    Rect window;  // as opened; empty for the main window itself
    uint16_t scheme;
    uint8_t bar, light;
    uint16_t centreX, centreY;
  } cases[] = {
      {{}, 5, 5, 13, 318, 14},
      {{}, 0, 8, 7, 318, 14},
      {{60, 40, 401, 300}, 6, 8, 6, 228, 54},
      {{60, 40, 401, 300}, 9, 8, 7, 228, 54},
  };
  const char* const title = "Hauptmen\x81";
  for (const Case& c : cases) {
    if (c.window.right) openWindow(c.window.left, c.window.top, c.window.right, c.window.bottom, 2, 1);
    const Rect w = topWindowRect();
    const uint16_t L = w.left, T = w.top, R = w.right;
    SCOPED_TRACE("scheme " + std::to_string(c.scheme) + " window at " + std::to_string(L));
    // Sampled before drawing, just right of and just below the bar, to show later that the bar
    // does not spill over.
    const uint8_t rightOfBar = colourAt(R, uint16_t(T + 10));
    const uint8_t belowBar = colourAt(uint16_t(L + 100), uint16_t(T + 24));

    // Values the title does not use itself, so finding them unchanged afterwards proves that
    // drawTitle restores the caller's state.
    device::setFont(3, 2);
    device::setTextColour(4);
    device::setTextAlign(2, 2);
    drawTitle(c.scheme, 15, title);

    const device::DrawState& draw = device::dev().draw;
    EXPECT_EQ(draw.font, 3);
    EXPECT_EQ(draw.sizeMode, 2);
    EXPECT_EQ(draw.textColour, 4);
    EXPECT_EQ(draw.horizontalAlign, 2);
    EXPECT_EQ(draw.verticalAlign, 2);

    EXPECT_EQ(colourAt(L + 6, T + 6), c.bar);
    EXPECT_EQ(colourAt(R - 3, T + 21), c.bar);
    for (auto [x, y] : {std::pair{L + 5, T + 5}, {R - 2, T + 5}, {L + 5, T + 22}, {R - 2, T + 22}, {L + 5, T + 14}})
      EXPECT_EQ(colourAt(uint16_t(x), uint16_t(y)), c.light) << x << "," << y;
    for (auto [x, y] : {std::pair{L + 4, T + 4}, {R - 1, T + 4}, {L + 4, T + 23}, {R - 1, T + 23}, {R - 1, T + 12}})
      EXPECT_EQ(colourAt(uint16_t(x), uint16_t(y)), 0) << x << "," << y;
    EXPECT_EQ(colourAt(R, T + 10), rightOfBar);
    EXPECT_EQ(colourAt(L + 100, T + 24), belowBar);

    const Rect inside{uint16_t(L + 6), uint16_t(T + 6), uint16_t(R - 3), uint16_t(T + 21)};
    const Pixels text = pixelsOfColour(inside, 15);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, referenceText(inside, c.bar, 1, 15, {{c.centreX, c.centreY, title}}));
  }
}

TEST_F(WidgetsTest, SliderHasItsButtonsAroundAWhiteTrack) {
  // Both must stay constants: the Rect braces below take int sums into 16-bit fields, which
  // compiles only when the values are known at compile time.
  const uint16_t x = 100, y = 200;
  drawSlider(x, y, 'A');
  // The three zone keys are offsets from the base key: 0x41 gives 0x61, 0x69 and 0x71. The track
  // between the buttons has no zone, hence 0.
  EXPECT_EQ(device::zoneKeyAt(x + 5, y + 5), 'A' + 0x20);
  EXPECT_EQ(device::zoneKeyAt(x + 150, y + 5), 'A' + 0x28);
  EXPECT_EQ(device::zoneKeyAt(x + 190, y + 5), 'A' + 0x30);
  EXPECT_EQ(device::zoneKeyAt(x + 60, y + 5), 0);
  EXPECT_EQ(colourAt(x + 21, y + 1), 15);
  EXPECT_EQ(colourAt(x + 147, y + 19), 15);
  for (auto [px, py] : {std::pair{x + 20, y + 10}, {x + 148, y + 10}, {x + 60, y}, {x + 60, y + 20}})
    EXPECT_EQ(colourAt(uint16_t(px), uint16_t(py)), 0) << px << "," << py;

  const Rect minus{x + 3, y + 3, x + 17, y + 17}, plus{x + 151, y + 3, x + 165, y + 17};
  const Pixels minusSign = pixelsOfColour(minus, 0), plusSign = pixelsOfColour(plus, 0);
  EXPECT_FALSE(minusSign.empty());
  EXPECT_EQ(minusSign, referenceText(minus, 7, 1, 0, {{x + 11, y + 10, "-"}}));
  EXPECT_EQ(plusSign, referenceText(plus, 7, 1, 0, {{x + 158, y + 10, "+"}}));
}

// The bar starts at x + 21 and grows by 2 pixels a unit; an earlier, longer
// bar is cleared first.
TEST_F(WidgetsTest, SliderValueBarAndNumbers) {
  // Value 63 ends the bar at 100 + 21 + 126 = 247, the track's last column, so no white pixel is
  // left to check beside it. Value 0 still draws the single column x + 21.
  struct Case {
    uint16_t value, number;
    const char *valueText, *numberText;
  } cases[] = {{0, 5, "0", "5"}, {63, 127, "63", "127"}, {17, 0, "17", "0"}};
  const uint16_t x = 100, y = 200;
  for (const Case& c : cases) {
    drawSlider(x, y, 'A');
    // Leaves a longer bar and a three-digit number behind, which the second call must clear
    // completely.
    showSliderValue(x, y, 40, 999);
    showSliderValue(x, y, c.value, c.number);
    SCOPED_TRACE("value " + std::to_string(c.value));
    const uint16_t barEnd = uint16_t(x + 21 + 2 * c.value);
    for (uint16_t row : {uint16_t(y + 1), uint16_t(y + 19)}) {
      EXPECT_EQ(colourAt(x + 21, row), 8);
      EXPECT_EQ(colourAt(barEnd, row), 8);
      if (c.value < 63) {
        EXPECT_EQ(colourAt(uint16_t(barEnd + 1), row), 15);
      }
      EXPECT_EQ(colourAt(x + 148, row), 0) << "the track's frame";
    }
    EXPECT_EQ(colourAt(x + 60, y), 0) << "the bar stays inside the frame";

    const Rect track{x + 21, y + 1, x + 147, y + 19}, face{x + 181, y + 3, x + 215, y + 17};
    const Pixels valueText = pixelsOfColour(track, 0), numberText = pixelsOfColour(face, 0);
    EXPECT_FALSE(valueText.empty());
    EXPECT_FALSE(numberText.empty());
    // The white ground also serves where the bar lies under the digits, because only colour 0 is
    // compared.
    EXPECT_EQ(valueText, referenceText(track, 15, 0, 0, {{x + 84, y + 11, c.valueText}}));
    EXPECT_EQ(numberText, referenceText(face, 7, 0, 0, {{x + 199, y + 11, c.numberText}}));
  }
}

TEST_F(WidgetsTest, MessageStaysForItsTimeAndGivesTheScreenBack) {
  const std::vector<uint8_t> before = screen();
  const uint64_t start = machine_.now();
  // Starts at 0, so reading 4 later proves that the timer ran while the dialog was up.
  uint8_t inside = 0;
  // Sample the dialog while it waits.
  machine_.scheduleTimer(start + 1'000'000, [&] { inside = colourAt(300, 230); });
  showSaveFailure();
  const uint64_t shown = machine_.now() - start;
  EXPECT_GE(shown, 2'500'000u);
  EXPECT_LT(shown, 2'600'000u);
  EXPECT_EQ(inside, 4);  // scheme 4: a red body
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(tk().windows.dialogOpen, 0);
}

}  // namespace
}  // namespace tarvo::toolkit
