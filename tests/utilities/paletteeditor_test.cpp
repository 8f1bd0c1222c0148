#include "utilities/paletteeditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/fileslots.h"
#include "device/palette.h"
#include "platform/dac.h"
#include "windowrig.h"

namespace tarvo::utilities {
namespace {

constexpr char kUser[] = "ANWENDER.PAL", kFactory[] = "NORMAL.PAL";
constexpr uint16_t kRed = 0, kGreen = 1, kBlue = 2;

// Two palettes whose levels all lie inside 2..61 and differ from each other.
std::string palette(unsigned seed) {
  std::string bytes(767, 0);
  for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + seed) % 60 + 2);
  return bytes;
}

class PaletteEditorTest : public WindowRig {
 public:
  PaletteEditorTest() {
    writeFile(kFactory, factory_);
    startAsShellDoes();
  }
  // The user's palette in its file and in the DAC, as start-up leaves it.
  void startAsShellDoes() {
    writeFile(kUser, user_);
    device::rawOpen(kUser, 1);
    device::loadPaletteFromSlot(1);
    device::rawClose(1);
    device::rawSetAttributes(kUser, 1);
  }
  void open(std::vector<Input> inputs) {
    runWith([] { runPaletteEditor(); }, std::move(inputs));
  }

  static uint8_t dacIndex(uint16_t colour) { return device::getAttributeDacIndex(uint8_t(colour)); }
  static Input swatch(uint16_t colour) {
    return at(uint16_t(180 + 40 * (colour % 8)), colour < 8 ? 160 : 190);
  }
  static Input minus(uint16_t row) { return at(195, uint16_t(230 + 30 * row)); }
  static Input plus(uint16_t row) { return at(343, uint16_t(230 + 30 * row)); }
  static Input stored(uint16_t row) { return at(383, uint16_t(230 + 30 * row)); }

  uint8_t level(uint16_t colour, uint16_t row) {
    const platform::Dac::Entry e = dac(dacIndex(colour));
    return row == kRed ? e.red : row == kGreen ? e.green : e.blue;
  }
  void setLevel(uint16_t colour, uint16_t row, uint8_t value) {
    platform::Dac::Entry e = dac(dacIndex(colour));
    (row == kRed ? e.red : row == kGreen ? e.green : e.blue) = value;
    machine_.vga().dac().setEntry(dacIndex(colour), e);
  }
  // The DAC as a palette file holds it.
  std::string dacBytes() {
    std::string bytes;
    for (unsigned i = 0; i < 256; ++i) {
      const platform::Dac::Entry e = dac(uint8_t(i));
      bytes += {char(e.red), char(e.green), char(e.blue)};
    }
    return bytes.substr(0, 767);
  }
  void expectClosed() {
    EXPECT_TRUE(readOnly(kUser));
    EXPECT_TRUE(readOnly(kFactory));
    EXPECT_EQ(toolkit_.windows.dialogOpen, 0);
    EXPECT_EQ(toolkit_.lastLookup.left, 100);
    EXPECT_EQ(toolkit_.lastLookup.enabled, 0);
  }

  const std::string user_ = palette(10), factory_ = palette(33);
};

// Colour 3 gets two more blue, colour 12 one less red: the DAC shows each
// change at once; Abbruch undoes both, OK keeps both in ANWENDER.PAL.
TEST_F(PaletteEditorTest, LevelsChangeTheDacLiveAndTheClosingKeepsOrUndoesThem) {
  const uint8_t blue3 = uint8_t(user_[3 * dacIndex(3) + kBlue]), red12 = uint8_t(user_[3 * dacIndex(12) + kRed]);
  std::string kept = user_;
  kept[3 * dacIndex(3) + kBlue] = char(blue3 + 2);
  kept[3 * dacIndex(12) + kRed] = char(red12 - 1);
  struct Case {
    const char* name;
    Input close;
    bool keeps;
  } cases[] = {{"Esc", press(kEsc), false},          {"a", key('a'), false},
               {"A", key('A'), false},              {"Abbruch clicked", zone('A'), false},
               {"Enter", press(kEnter), true},      {"OK clicked", zone(device::key::kEnter), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAsShellDoes();
    std::vector<uint8_t> live;
    open({swatch(3), plus(kBlue), look([&](WindowRig&) { live.push_back(level(3, kBlue)); }), plus(kBlue),
          look([&](WindowRig&) { live.push_back(level(3, kBlue)); }), swatch(12), minus(kRed),
          look([&](WindowRig&) { live.push_back(level(12, kRed)); }), c.close});
    EXPECT_EQ(live, (std::vector<uint8_t>{uint8_t(blue3 + 1), uint8_t(blue3 + 2), uint8_t(red12 - 1)}));
    EXPECT_EQ(file(kUser), c.keeps ? kept : user_);
    EXPECT_EQ(dacBytes(), c.keeps ? kept : user_);
    EXPECT_EQ(file(kFactory), factory_);
    expectClosed();
  }
}

// The DAC may differ from ANWENDER.PAL when the window opens; the number
// button goes back to the file's level, and levels stay within 0..63.
TEST_F(PaletteEditorTest, NumberButtonAndLimits) {
  struct Case {
    const char* name;
    uint16_t colour, row;
    uint8_t dacLevel;  // at opening
    std::vector<Input> clicks;
    int result;  // -1: the file's level
  } cases[] = {
      {"- at 0", 1, kRed, 1, {minus(kRed), minus(kRed), minus(kRed)}, 0},
      {"+ at 63", 2, kGreen, 62, {plus(kGreen), plus(kGreen)}, 63},
      {"number after +", 4, kBlue, 50, {plus(kBlue), plus(kBlue), stored(kBlue)}, -1},
      {"number after 0", 6, kRed, 1, {minus(kRed), minus(kRed), stored(kRed), minus(kRed)}, -2},
      {"no colour chosen", 5, kGreen, 40, {}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAsShellDoes();
    setLevel(c.colour, c.row, c.dacLevel);
    const size_t at = 3 * dacIndex(c.colour) + c.row;
    const int fileLevel = uint8_t(user_[at]);
    std::vector<Input> inputs;
    if (c.clicks.empty()) {
      // Before any swatch the level buttons animate but change nothing.
      inputs = {minus(c.row), plus(c.row), stored(c.row)};
    } else {
      inputs = {swatch(c.colour)};
      inputs.insert(inputs.end(), c.clicks.begin(), c.clicks.end());
    }
    inputs.push_back(press(kEnter));
    open(inputs);
    const int expected = c.result == -1 ? fileLevel : c.result == -2 ? fileLevel - 1 : c.result;
    EXPECT_EQ(level(c.colour, c.row), expected);
    EXPECT_EQ(uint8_t(file(kUser)[at]), expected);
  }
}

// A level above 63 in ANWENDER.PAL (the DAC keeps 6 bits of it) comes back
// through the number button as the DAC's level: its bar stays on the slider.
TEST_F(PaletteEditorTest, AFileLevelAbove63ComesBackAsTheDacTakesIt) {
  std::string user = user_;
  user[3 * dacIndex(3) + kBlue] = char(0xFF);
  user[3 * dacIndex(3) + kRed] = char(0x45);
  writeFile(kUser, user);
  uint8_t blue = 0, red = 0;
  uint16_t sample = 0xFFFF;
  open({swatch(3), stored(kBlue), stored(kRed), look([&](WindowRig& rig) {
          blue = level(3, kBlue);
          red = level(3, kRed);
          sample = rig.colourAt(450, 285);  // inside the sample box, right of the blue slider
        }),
        press(kEnter)});
  EXPECT_EQ(blue, 0x3F);
  EXPECT_EQ(red, 0x05);
  EXPECT_EQ(sample, 3);
  EXPECT_EQ(uint8_t(file(kUser)[3 * dacIndex(3) + kBlue]), 0x3F);
}

// Held down for two seconds on "+": one step per press animation (about
// 230 ms), not one per poll.
TEST_F(PaletteEditorTest, HoldingPlusRepeatsOneStepPerPress) {
  const uint8_t start = level(3, kGreen);
  open({swatch(3), look([](WindowRig& t) {
          t.machine_.mouse().hostPlacePointer(343, 260);
          t.machine_.mouse().hostButtons(1);
          t.later(2 * kSecond, [&t] { t.machine_.mouse().hostButtons(0); });
        }),
        look([](WindowRig& t) { t.later(3 * kSecond, [&t] { t.tap(kEnter); }); })});
  EXPECT_GE(level(3, kGreen) - start, 8);
  EXPECT_LE(level(3, kGreen) - start, 10);
  EXPECT_EQ(uint8_t(file(kUser)[3 * dacIndex(3) + kGreen]), level(3, kGreen));
}

// Only Enter, S, A and Esc reach the buttons; a typed code of a level
// button ('0' is 48, '!' is 33) or swatch does nothing, nor do F9 and Tab.
TEST_F(PaletteEditorTest, OtherKeysDoNothing) {
  const std::string before = dacBytes();
  int open_ = -1;
  std::string during;
  open({swatch(3), key('0'), key('!'), key('('), key('\x10'), key('x'), press(kF9), press(kTab),
        look([&](WindowRig& t) {
          open_ = t.toolkit_.windows.dialogOpen;
          during = dacBytes();
        }),
        press(kEnter)});
  EXPECT_EQ(open_, 1);
  EXPECT_EQ(during, before);
  EXPECT_EQ(file(kUser), before);
}

// The idle saver inside the editor: the unsaved change is still in the DAC
// when it ends, and OK keeps it.
TEST_F(PaletteEditorTest, TheSaverGivesBackTheUnsavedColours) {
  realSaver_ = true;
  utilities_.settings.idleMinutes = 1;
  const uint8_t blue3 = level(3, kBlue);
  int during = -1;
  open({swatch(3), plus(kBlue), look([&](WindowRig& t) {
          t.later(62 * kSecond, [&t] { t.tap(kTab); });
          t.later(64 * kSecond, [&] { during = level(3, kBlue); });
          t.later(65 * kSecond, [&t] { t.tap(kEnter); });
        })});
  EXPECT_EQ(saverRuns_, 1);
  EXPECT_EQ(during, blue3 + 1);
  EXPECT_EQ(uint8_t(file(kUser)[3 * dacIndex(3) + kBlue]), blue3 + 1);
}

TEST_F(PaletteEditorTest, StandardpaletteBecomesTheUsersPalette) {
  for (Input factory : {key('S'), key('s'), zone('S')}) {
    startAsShellDoes();
    open({swatch(3), plus(kBlue), factory});
    EXPECT_EQ(file(kUser), factory_);
    EXPECT_EQ(file(kFactory), factory_);
    EXPECT_EQ(dacBytes(), factory_);
    expectClosed();
  }
}

// ANWENDER.PAL cannot be written: the message shows after the window, the
// DAC keeps what the user chose, and NORMAL.PAL is left alone.
TEST_F(PaletteEditorTest, AFailedWriteShowsTheMessageAndKeepsTheColours) {
  const toolkit::Rect kMessageText{185, 230, 455, 250};
  makeUnwritable(kUser);
  const uint8_t blue3 = level(3, kBlue);
  struct Case {
    const char* name;
    Input close;
    bool factory;
  } cases[] = {{"OK", press(kEnter), false}, {"Standardpalette", key('S'), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = screen();
    std::vector<bool> message;
    open({swatch(3), plus(kBlue), c.close, look([&](WindowRig& t) { message = t.inkOf(kMessageText); })});
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(message, inkOfTexts(kMessageText, {{190, 240, "Fehler beim Speichern!"}}, device::align::kLeft,
                                  device::align::kCentred));
    // What the user chose holds for the run.
    if (c.factory)
      EXPECT_EQ(dacBytes(), factory_);
    else
      EXPECT_EQ(level(3, kBlue), blue3 + 1);
    EXPECT_EQ(file(kFactory), factory_);
    EXPECT_TRUE(readOnly(kFactory));
    EXPECT_EQ(toolkit_.windows.dialogOpen, 0);
  }
}

TEST_F(PaletteEditorTest, TheCallersScreenAndDrawingStateComeBack) {
  const std::vector<uint8_t> before = screen();
  device::setFont(2, 1);
  device::setTextColour(9);
  device::setTextAlign(2, 0);
  const device::DrawState state = device_.draw;
  const platform::FarPtr glyphs = device_.text.glyphTable;
  open({swatch(9), plus(kRed), press(kEsc)});
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(device_.draw.font, state.font);
  EXPECT_EQ(device_.draw.sizeMode, state.sizeMode);
  EXPECT_EQ(device_.draw.textColour, state.textColour);
  EXPECT_EQ(device_.draw.horizontalAlign, state.horizontalAlign);
  EXPECT_EQ(device_.text.glyphTable, glyphs);

  expectNothingOverADialog([this] { open({}); });
}

}  // namespace
}  // namespace tarvo::utilities
