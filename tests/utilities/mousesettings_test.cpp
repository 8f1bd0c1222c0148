/*
 * Drives the mouse settings window with scripted clicks and keys, then checks what it drew, how
 * far the pointer moves, what it stored in the settings and which bytes TARVO.INI holds. A test
 * writes the file, hands open a list of inputs and looks at the results once the window has
 * returned. Anything that must be seen while the window is up is captured by a look callback
 * placed between the other inputs. Expected pictures are drawn by the rig itself and compared as
 * ink patterns, so no reference images are kept.
 */
#include "utilities/mousesettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/machine.h"
#include "toolkit/clock.h"
#include "windowrig.h"

namespace tarvo::utilities {
namespace {

using device::align::kCentred;
using Text = WindowRig::Text;

// Byte 2 holds the horizontal ratio and byte 3 the vertical one, counted from 0.
// "\x02\x01\x08\x10" therefore means 8 and 16, and the first two bytes must survive a save
// unchanged.
constexpr char kIni[] = "TARVO.INI";
// The inside of the three driver boxes, the area of the two lines a silent
// driver gets, and the two value boxes.
constexpr toolkit::Rect kType{211, 188, 299, 204}, kVersion{211, 208, 299, 224}, kIrq{281, 228, 299, 244},
    kSilentLines{140, 263, 330, 287}, kValueH{381, 212, 399, 238}, kValueV{461, 212, 479, 238};
// The buttons' centres.
constexpr uint16_t kPlusH[2] = {390, 200}, kMinusH[2] = {390, 250}, kPlusV[2] = {470, 200}, kMinusV[2] = {470, 250};

class MouseSettingsTest : public WindowRig {
 public:
  void open(std::vector<Input> inputs) {
    runWith([] { runMouseSettings(); }, std::move(inputs));
  }
  static Input on(const uint16_t (&button)[2]) { return at(button[0], button[1]); }
  // Round parentheses pick the vector constructor that takes a count and a value.
  static std::vector<Input> times(int n, Input input) { return std::vector<Input>(size_t(n), input); }
  // Draws the number the way the window should and returns its ink inside the box. The callers
  // pass 391 and 471, one pixel to the right of the boxes' middles at 390 and 470.
  std::vector<bool> valueInk(toolkit::Rect box, uint16_t centreX, uint16_t value) {
    return inkOfTexts(box, {{centreX, 225, std::to_string(value)}}, kCentred, kCentred);
  }
  // The state required after OK, Abbruch and Standardwerte alike. The read-only check matters
  // because saving has to write to a file that must be protected again afterwards.
  void expectClosed() {
    EXPECT_TRUE(readOnly(kIni));
    EXPECT_EQ(toolkit_.windows.dialogOpen, 0);
    EXPECT_EQ(toolkit_.lastLookup.left, 100);
    EXPECT_EQ(toolkit_.lastLookup.enabled, 0);
  }
};

// The version is a whole number of hundredths, so 626 shows as 6.26 and 105 as 1.05 with its zero
// kept. Type 0 is the silent driver, which is why its row has no texts.
TEST_F(MouseSettingsTest, ShowsWhatTheDriverReports) {
  struct Case {
    uint16_t type, version, irq;
    const char* typeText;
    const char* versionText;
  } cases[] = {
      {1, 626, 5, "Bus-Maus", "Vers. 6.26"}, {2, 700, 4, "seriell", "Vers. 7.00"},
      {3, 105, 2, "InPort-Maus", "Vers. 1.05"}, {4, 820, 12, "PS/2-Maus", "Vers. 8.20"},
      {5, 999, 3, "HP-Maus", "Vers. 9.99"},   {0, 0, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    device_.machine.info.mouseType = c.type;
    device_.machine.info.mouseVersion = c.version;
    device_.machine.info.mouseIrq = c.irq;
    writeFile(kIni, "\x02\x01\x08\x10");
    std::vector<std::vector<bool>> shown;
    open({look([&](WindowRig& t) {
            // The order of this list fixes the indexes used below: 0 type, 1 version, 2 IRQ, 3 the
            // lines for a silent driver.
            for (toolkit::Rect r : {kType, kVersion, kIrq, kSilentLines}) shown.push_back(t.inkOf(r));
          }),
          press(kEsc)});
    // Stops here if the look did not run, since the checks below index into the list.
    ASSERT_EQ(shown.size(), 4u);
    const std::vector<Text> none;
    if (c.typeText) {
      EXPECT_EQ(shown[0], inkOfTexts(kType, {{255, 196, c.typeText}}, kCentred, kCentred));
      EXPECT_EQ(shown[1], inkOfTexts(kVersion, {{255, 216, c.versionText}}, kCentred, kCentred));
      EXPECT_EQ(shown[2], inkOfTexts(kIrq, {{290, 236, std::to_string(c.irq)}}, kCentred, kCentred));
      // The two kinds of display exclude each other: a driver that answers leaves this area
      // without ink, and a silent one leaves the three boxes without it.
      EXPECT_EQ(shown[3], std::vector<bool>(shown[3].size(), false));
    } else {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(shown[size_t(i)], std::vector<bool>(shown[size_t(i)].size(), false));
      EXPECT_EQ(shown[3], inkOfTexts(kSilentLines,
                                     {{220, 270, "Treiber nicht Microsoft"}, {233, 280, "kompatibel.(keine Antwort)"}},
                                     kCentred, kCentred));
    }
  }
}

// Each button steps its value within 1..50; the box shows it and the
// driver moves the pointer at it while the window is open; OK saves bytes
// 2 and 3 only.
TEST_F(MouseSettingsTest, ButtonsStepTheRatiosWithinOneToFiftyAndOkSavesThem) {
  // The clicks trace as follows: 0x32 is 50 and stays there; 8 + 2 - 1 gives 9 and 16 + 1 - 2
  // gives 15. In the last row 51 and 0 are out of range, so 8 and 16 are loaded first and the
  // clicks make them 7 and 17. That row passes a length of 4 because the string would otherwise
  // end before its zero byte.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Input> clicks;
    uint16_t h, v;
    Input ok;
  } cases[] = {
      {"+ at 50", "\x07\x03\x32\x32", times(2, on(kPlusH)), 50, 50, press(kEnter)},
      {"- at 1", "\x07\x03\x01\x01", times(2, on(kMinusV)), 1, 1, zone(device::key::kEnter)},
      {"each button", "\x07\x03\x08\x10", {on(kPlusH), on(kPlusH), on(kMinusH), on(kPlusV), on(kMinusV), on(kMinusV)},
       9, 15, press(kEnter)},
      {"out of range loads the defaults", std::string("\x07\x03\x33\x00", 4), {on(kMinusH), on(kPlusV)}, 7, 17, press(kEnter)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(kIni, c.bytes);
    std::vector<bool> boxH, boxV;
    uint16_t travel = 0;
    std::vector<Input> inputs = c.clicks;
    // Goes in after the clicks and before OK, so it sees the stepped values while the window is
    // still open.
    inputs.push_back(look([&](WindowRig& t) {
      boxH = t.inkOf(kValueH);
      boxV = t.inkOf(kValueV);
      travel = t.pointerTravel();
    }));
    inputs.push_back(c.ok);
    open(inputs);
    EXPECT_EQ(boxH, valueInk(kValueH, 391, c.h));
    EXPECT_EQ(boxV, valueInk(kValueV, 471, c.v));
    // The measured travel is compared with the horizontal ratio alone.
    EXPECT_NEAR(travel, travelAt(c.h), 1);
    // Takes the first two bytes from what was written at the start, so a save that touched them
    // would fail here.
    EXPECT_EQ(file(kIni), (std::string{c.bytes[0], c.bytes[1], char(c.h), char(c.v)}));
    EXPECT_EQ(utilities_.settings.mouseRatioH, c.h);
    EXPECT_EQ(utilities_.settings.mouseRatioV, c.v);
    EXPECT_NEAR(pointerTravel(), travelAt(c.h), 1);
    expectClosed();
  }
}

TEST_F(MouseSettingsTest, AbbruchAfterFivePlusReturnsToTheOpeningValues) {
  // Escape, the letter in either case and a click on the button must all cancel alike.
  for (Input cancel : {press(kEsc), key('a'), key('A'), zone('A')}) {
    writeFile(kIni, "\x02\x01\x08\x10");
    utilities_.settings.mouseRatioH = 30;  // what the file says wins
    uint16_t during = 0;
    std::vector<Input> inputs = times(5, on(kPlusH));
    inputs.push_back(look([&](WindowRig& t) { during = t.pointerTravel(); }));
    inputs.push_back(cancel);
    open(inputs);
    // Five steps from 8 make 13, which the driver must already be using before the window closes.
    EXPECT_NEAR(during, travelAt(13), 1);
    EXPECT_EQ(utilities_.settings.mouseRatioH, 8);
    EXPECT_EQ(utilities_.settings.mouseRatioV, 16);
    // Restoring the settings is not enough; the driver has to be set back from 13 to 8 as well.
    EXPECT_NEAR(pointerTravel(), travelAt(8), 1);
    EXPECT_EQ(file(kIni), std::string("\x02\x01\x08\x10"));
    expectClosed();
  }
}

// The speed buttons have no letters; "Standardwerte" saves 8 and 16 and
// closes without OK.
TEST_F(MouseSettingsTest, StandardwerteSavesEightAndSixteenAndCloses) {
  for (Input defaults : {key('S'), key('s'), zone('S')}) {
    writeFile(kIni, "\x05\x02\x21\x03");
    int openBefore = -1;
    // The plus click moves 33 to 34 before the defaults replace it. The look then proves that the
    // typed characters have not closed the window, and openBefore starts at -1 so that a look that
    // never ran fails too.
    open({on(kPlusH), key('1'), key('3'), key('+'),
          look([&](WindowRig& t) { openBefore = t.toolkit_.windows.dialogOpen; }), defaults});
    EXPECT_EQ(openBefore, 1);
    EXPECT_EQ(file(kIni), std::string("\x05\x02\x08\x10"));
    EXPECT_NEAR(pointerTravel(), travelAt(8), 1);
    expectClosed();
  }
}

// Held down for two seconds on "+": one step per press animation.
TEST_F(MouseSettingsTest, HoldingPlusRepeatsTheStep) {
  writeFile(kIni, "\x02\x01\x08\x10");
  // Presses the button directly instead of using a click input, because a click would release it
  // again. The release is put on the timer and Enter follows later, when the button is up.
  open({look([](WindowRig& t) {
          t.machine_.mouse().hostPlacePointer(kPlusV[0], kPlusV[1]);
          t.machine_.mouse().hostButtons(1);
          t.later(2 * kSecond, [&t] { t.machine_.mouse().hostButtons(0); });
        }),
        look([](WindowRig& t) { t.later(3 * kSecond, [&t] { t.tap(kEnter); }); })});
  // Eight to ten steps in two seconds means one step every 200 to 250 ms.
  EXPECT_GE(utilities_.settings.mouseRatioV, 16 + 8);
  EXPECT_LE(utilities_.settings.mouseRatioV, 16 + 10);
  EXPECT_EQ(uint8_t(file(kIni)[3]), utilities_.settings.mouseRatioV);
}

// The write cannot be made: the message shows once the window is down, and
// the user's speed stays in effect for the run.
TEST_F(MouseSettingsTest, AFailedWriteShowsTheMessageAndKeepsTheSpeed) {
  const toolkit::Rect kMessageText{185, 230, 455, 250};
  const std::vector<uint8_t> before = screen();
  writeFile(kIni, "\x02\x01\x08\x10");
  uint64_t enter = 0;
  // The first run saves normally. It sets the measure for a closing without a message and leaves 9
  // in the file, from which the second run starts.
  open({on(kPlusH), look([&](WindowRig& t) {
          enter = t.machine_.now();
          t.tap(kEnter);
        })});
  EXPECT_LT(machine_.now() - enter, 1 * kSecond);  // no message
  EXPECT_EQ(file(kIni), std::string("\x02\x01\x09\x10"));

  makeUnwritable(kIni);
  std::vector<bool> message;
  open({on(kPlusH), press(kEnter), look([&](WindowRig& t) { message = t.inkOf(kMessageText); })});
  // The message must be gone again, along with the window, by the time the run ends.
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(message, inkOfTexts(kMessageText, {{190, 240, "Fehler beim Speichern!"}}, device::align::kLeft, kCentred));
  // 9 from the file plus one step, although the file could not take the new value.
  EXPECT_EQ(utilities_.settings.mouseRatioH, 10);
  EXPECT_NEAR(pointerTravel(), travelAt(10), 1);
  EXPECT_EQ(toolkit_.windows.dialogOpen, 0);
}

// The saver starts at the idle limit inside the window; afterwards the
// value box is drawn in its own font again, and the closing gives back the
// caller's drawing state, not the window's.
TEST_F(MouseSettingsTest, TheRealSaverInsideTheWindowLeavesTextAndStateIntact) {
  realSaver_ = true;
  toolkit::showTime(560, 460, 0, 7);  // the clock the saver brings up to date, in font 0
  utilities_.settings.idleMinutes = 1;
  writeFile(kIni, "\x01\x01\x08\x10");
  device::setFont(2, 1);
  device::setTextColour(9);
  device::setTextAlign(2, 0);
  // A copy, not a reference, so it keeps the caller's values while the window changes the live
  // state. The glyph table lives outside the draw state and is kept separately.
  const device::DrawState state = device_.draw;
  const platform::FarPtr glyphs = device_.text.glyphTable;
  std::vector<bool> box;
  // The saver is running from about 60 s in; a key ends it.
  open({look([](WindowRig& t) { t.later(62 * kSecond, [&t] { t.tap(kTab); }); }),
        look([](WindowRig& t) { t.later(64 * kSecond, [&t] { t.click(390, 200); }); }),
        look([&box](WindowRig& t) { t.later(65 * kSecond, [&] { box = t.inkOf(kValueH); }); }),
        look([](WindowRig& t) { t.later(66 * kSecond, [&t] { t.tap(kEsc); }); })});
  EXPECT_EQ(saverRuns_, 1);
  EXPECT_EQ(box, valueInk(kValueH, 391, 9));
  EXPECT_EQ(device_.draw.font, state.font);
  EXPECT_EQ(device_.draw.sizeMode, state.sizeMode);
  EXPECT_EQ(device_.draw.textColour, state.textColour);
  EXPECT_EQ(device_.draw.horizontalAlign, state.horizontalAlign);
  EXPECT_EQ(device_.text.glyphTable, glyphs);
}

TEST_F(MouseSettingsTest, ReturnsAtOnceWhileADialogIsOpen) {
  writeFile(kIni, "\x02\x01\x08\x10");
  // An empty input list is enough, since the window has to return without waiting for any.
  expectNothingOverADialog([this] { open({}); });
  EXPECT_TRUE(readOnly(kIni));
}

}  // namespace
}  // namespace tarvo::utilities
