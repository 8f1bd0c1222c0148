#include "saver/saversettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "device/draw.h"
#include "device/keyboard.h"
#include "device/text.h"
#include "toolkit/clock.h"
#include "toolkit/windows.h"
#include "utilities/windowrig.h"

namespace tarvo::saver {
namespace {

using platform::ScanKey;
using utilities::SettingsRecord;
using utilities::WindowRig;

// What the saver hook saw at each run.
struct SaverRun {
  uint64_t time;
  uint16_t saverType;
  uint16_t dialogOpen;
};

class SaverSettingsTest : public WindowRig {
 public:
  // The saver as the shell connects it, logged instead of run.
  void saverRan() override {
    saverLog_.push_back({machine_.now(), utilities_.settings.saverType, toolkit_.windows.dialogOpen});
    if (onSaver_) onSaver_();
  }

  // TARVO.INI as the shell leaves it between accesses: read-only.
  void writeIni(const std::string& bytes) { writeFile("TARVO.INI", bytes); }
  std::string ini() const { return file("TARVO.INI"); }
  bool iniReadOnly() const { return readOnly("TARVO.INI"); }

  void runWith(std::vector<Input> inputs) { WindowRig::runWith([] { runSaverSettings(); }, std::move(inputs)); }

  std::vector<SaverRun> saverLog_;
  std::function<void()> onSaver_;
};

void expectClosed(SaverSettingsTest& t) {
  EXPECT_TRUE(t.iniReadOnly());
  EXPECT_EQ(t.toolkit_.windows.dialogOpen, 0);
  EXPECT_EQ(t.toolkit_.lastLookup.left, 100);
  EXPECT_EQ(t.toolkit_.lastLookup.enabled, 0);
}

TEST_F(SaverSettingsTest, OkSavesTheTwoBytesAndLeavesTheOthers) {
  struct Case {
    const char* name;
    Input ok;
  } cases[] = {{"Enter", press(kEnter)}, {"OK clicked", zone(13)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeIni("\x03\x02\x08\x10");
    utilities_.settings = SettingsRecord{7, 5, 8, 16};
    runWith({at(170, 195), key('u'), at(170, 195), at(170, 245), at(170, 195), c.ok});
    EXPECT_EQ(ini(), "\x05\x04\x08\x10");
    EXPECT_EQ(utilities_.settings.idleMinutes, 5);
    EXPECT_EQ(utilities_.settings.saverType, 4);
    expectClosed(*this);
  }
}

// The values read at opening come back, whatever the record held before
// and however the window was left; the file is not written.
TEST_F(SaverSettingsTest, CancelRestoresTheValuesReadAtOpeningAndWritesNothing) {
  struct Case {
    const char* name;
    Input cancel;
  } cases[] = {{"Esc", press(kEsc)}, {"a", key('a')}, {"A", key('A')}, {"Abbruch clicked", zone('A')}};
  const std::string bytes("\x0B\x03\x20\x21", 4);  // 11 minutes is out of range: loads as 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeIni(bytes);
    utilities_.settings = SettingsRecord{6, 5, 8, 16};
    runWith({at(170, 195), at(170, 195), key('L'), c.cancel});
    EXPECT_EQ(ini(), bytes);
    EXPECT_EQ(utilities_.settings.idleMinutes, 1);
    EXPECT_EQ(utilities_.settings.saverType, 3);
    expectClosed(*this);
  }
}

TEST_F(SaverSettingsTest, PreviewRunsTheChosenTypeWhichCancelThenDrops) {
  writeIni("\x02\x04\x08\x10");
  runWith({at(375, 187), at(375, 252), zone('A')});
  ASSERT_EQ(saverLog_.size(), 1u);
  EXPECT_EQ(saverLog_[0].saverType, 2);
  EXPECT_EQ(saverLog_[0].dialogOpen, 1);
  EXPECT_EQ(utilities_.settings.saverType, 4);
  EXPECT_EQ(ini(), "\x02\x04\x08\x10");

  saverLog_.clear();
  runWith({key('s'), key('p'), key('P'), press(kEnter)});
  ASSERT_EQ(saverLog_.size(), 2u);
  EXPECT_EQ(saverLog_[1].saverType, 3);
  EXPECT_EQ(ini(), "\x02\x03\x08\x10");
}

// Every letter in either case; the type opened with differs from the one
// chosen. In this window 'S' is "Sterne".
TEST_F(SaverSettingsTest, LettersChooseTheTypeInEitherCase) {
  const char* letters = "tTkKsSuUlL";
  for (int i = 0; i < 10; ++i) {
    const uint8_t letter = uint8_t(letters[i]);
    const uint8_t type = uint8_t(i / 2 + 1);
    SCOPED_TRACE(std::string(1, char(letter)));
    writeIni(std::string{char(type % 5 + 1), char(type % 5 + 1), 8, 16});
    runWith({key(letter), press(kEnter)});
    EXPECT_EQ(ini(), (std::string{char(type % 5 + 1), char(type), 8, 16}));
  }
}

// The value box after the buttons equals the box of a window opened with
// the resulting value, so the shown digits follow the value.
TEST_F(SaverSettingsTest, IdleTimeStaysWithinOneToTenAndItsBoxShowsIt) {
  struct Case {
    char start;
    std::vector<uint16_t> clicksY;  // 195 "+", 245 "-"
    char result;
  } cases[] = {
      {10, {195}, 10}, {1, {245}, 1}, {9, {195, 195}, 10}, {10, {245}, 9}, {2, {245, 245, 195}, 2},
  };
  constexpr toolkit::Rect kBox{160, 206, 180, 234};
  std::map<char, std::vector<uint8_t>> boxOfValue;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.start));
    std::vector<uint8_t> expectedBox, shownBox;
    writeIni(std::string{c.result, 1, 8, 16});
    runWith({look([&](WindowRig& t) { expectedBox = t.area(kBox); }), press(kEsc)});

    writeIni(std::string{c.start, 1, 8, 16});
    std::vector<Input> inputs;
    for (uint16_t y : c.clicksY) inputs.push_back(at(170, y));
    inputs.push_back(look([&](WindowRig& t) { shownBox = t.area(kBox); }));
    inputs.push_back(press(kEnter));
    runWith(inputs);
    EXPECT_EQ(ini(), (std::string{c.result, 1, 8, 16}));
    EXPECT_EQ(shownBox, expectedBox);
    boxOfValue[c.result] = expectedBox;
  }
  // Each value looks different.
  std::set<std::string> distinct;  // as text: GCC 12 misjudges a set of byte vectors' compare
  for (const auto& [value, box] : boxOfValue) distinct.insert(std::string(box.begin(), box.end()));
  EXPECT_EQ(distinct.size(), boxOfValue.size());
}

// Opened with 3 minutes, lowered to 1: the saver starts one idle minute
// after the last button, with the window still open.
TEST_F(SaverSettingsTest, LoweredIdleTimeGovernsTheOpenWindowAtOnce) {
  writeIni("\x03\x01\x08\x10");
  uint64_t lastInput = 0;
  onSaver_ = [this] { later(kStep, [this] { tap(kEnter); }); };
  runWith({at(170, 245), at(170, 245), look([&](WindowRig& t) { lastInput = t.machine_.now(); })});
  ASSERT_EQ(saverLog_.size(), 1u);
  EXPECT_EQ(saverLog_[0].dialogOpen, 1);
  EXPECT_GE(saverLog_[0].time, lastInput + 59 * kSecond);
  EXPECT_LT(saverLog_[0].time, lastInput + 61 * kSecond);
  EXPECT_EQ(ini(), "\x01\x01\x08\x10");
}

// Left edges and right edges of the five selection frames, at mid-height.
TEST_F(SaverSettingsTest, OnlyTheCurrentTypeIsFramedInBlack) {
  struct Edge {
    uint16_t x, y;
  };
  constexpr Edge kFrames[5][2] = {{{248, 187}, {322, 187}}, {{338, 187}, {412, 187}}, {{428, 187}, {502, 187}},
                                  {{248, 217}, {322, 217}}, {{338, 217}, {412, 217}}};
  std::vector<std::vector<uint8_t>> seen;
  auto sample = look([&](WindowRig& t) {
    std::vector<uint8_t> colours;
    for (const auto& frame : kFrames)
      for (const Edge& e : frame) colours.push_back(t.colourAt(e.x, e.y));
    seen.push_back(colours);
  });
  writeIni("\x02\x02\x08\x10");
  runWith({sample, key('u'), sample, at(285, 187), sample, key('L'), sample, press(kEsc)});
  const uint16_t types[] = {2, 4, 1, 5};
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(types[i]);
    for (uint16_t type = 1; type <= 5; ++type) {
      const uint8_t expected = type == types[i] ? 0 : 7;
      EXPECT_EQ(seen[i][2 * (type - 1)], expected) << "type " << type;
      EXPECT_EQ(seen[i][2 * (type - 1) + 1], expected) << "type " << type;
    }
  }
}

// Lines where the window draws them, wholly in their colour, and text as
// black ink where it is centred, all away from where other parts overlap.
TEST_F(SaverSettingsTest, TheWindowIsDrawnWhereItsPartsBelong) {
  struct Part {
    const char* name;
    toolkit::Rect area;
    uint8_t colour;
    bool whole;  // every pixel, or at least one
  } parts[] = {
      {"types group, left", {240, 175, 240, 265}, 0, true},
      {"types group, right", {510, 175, 510, 265}, 0, true},
      {"types group, bottom", {245, 270, 505, 270}, 0, true},
      {"idle group, left", {130, 175, 130, 265}, 0, true},
      {"idle group, top", {135, 170, 205, 170}, 0, true},
      {"value box, outline", {160, 207, 160, 233}, 0, true},
      {"value box, inside", {162, 208, 165, 232}, 15, true},
      {"Probe, outline", {290, 241, 290, 264}, 0, true},
      {"Probe, face", {294, 244, 300, 261}, 7, true},
      {"+, outline", {160, 186, 160, 204}, 0, true},
      {"-, outline", {180, 236, 180, 254}, 0, true},
      {"Teppich", {254, 179, 316, 196}, 0, false},
      {"Kreise", {344, 179, 406, 196}, 0, false},
      {"Sterne", {434, 179, 496, 196}, 0, false},
      {"Uhr", {254, 209, 316, 226}, 0, false},
      {"Logo", {344, 209, 406, 226}, 0, false},
      {"Probe des Schoners", {303, 245, 447, 259}, 0, false},
      {"+", {164, 189, 176, 201}, 0, false},
      {"-", {164, 239, 176, 251}, 0, false},
      {"min", {183, 213, 207, 227}, 0, false},
      {"value", {166, 213, 176, 227}, 0, false},
      {"Schonertype", {330, 153, 420, 167}, 0, false},
      {"Wartezeit", {134, 153, 206, 167}, 0, false},
      {"XMS note", {250, 273, 500, 287}, 0, false},
  };
  writeIni("\x04\x02\x08\x10");
  runWith({look([&](WindowRig& t) {
             for (const Part& part : parts) {
               const std::vector<uint8_t> colours = t.area(part.area);
               const auto matching = std::count(colours.begin(), colours.end(), part.colour);
               if (part.whole)
                 EXPECT_EQ(size_t(matching), colours.size()) << part.name;
               else
                 EXPECT_GT(matching, 0) << part.name;
             }
           }),
           press(kEsc)});
}

TEST_F(SaverSettingsTest, TheScreenAndDrawingStateComeBackAsTheyWere) {
  for (uint16_t i = 0; i < 16; ++i) device::fillBoxRaw(uint16_t(i * 40), 0, uint16_t(i * 40 + 39), 479, i);
  device::fillBoxRaw(100, 100, 540, 340, 12);
  device::drawLineRaw(0, 0, 639, 479, 14);
  device::setFont(2, 1);
  device::setTextColour(9);
  device::setTextAlign(2, 0);
  const std::vector<uint8_t> before = screen();
  const device::DrawState state = device_.draw;

  writeIni("\x04\x02\x08\x10");
  std::vector<uint8_t> during;
  for (Input cancel : {press(kEsc), press(kEnter)}) {
    runWith({at(170, 195), key('k'), key('u'), look([&](WindowRig& t) { during = t.screen(); }), cancel});
    EXPECT_NE(during, before);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(device_.draw.font, state.font);
    EXPECT_EQ(device_.draw.sizeMode, state.sizeMode);
    EXPECT_EQ(device_.draw.textColour, state.textColour);
    EXPECT_EQ(device_.draw.horizontalAlign, state.horizontalAlign);
    EXPECT_EQ(device_.draw.verticalAlign, state.verticalAlign);
  }
}

TEST_F(SaverSettingsTest, ReturnsAtOnceWhileADialogIsOpen) {
  writeIni("\x04\x02\x08\x10");
  utilities_.settings = SettingsRecord{6, 5, 8, 16};
  toolkit::openDialog(200, 200, 400, 300, 3, 1);
  const std::vector<uint8_t> before = screen();
  const uint64_t time = machine_.now();
  toolkit_.lastLookup.left = 0;
  type('k');

  runWith({});
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(machine_.now(), time);
  EXPECT_EQ(device::readKey(), 'k');  // nothing was read
  EXPECT_EQ(utilities_.settings.idleMinutes, 6);
  EXPECT_EQ(utilities_.settings.saverType, 5);
  EXPECT_EQ(toolkit_.lastLookup.left, 0);
  EXPECT_TRUE(iniReadOnly());
  EXPECT_EQ(toolkit_.windows.dialogOpen, 1);
}

}  // namespace
}  // namespace tarvo::saver

namespace tarvo::saver {
namespace {

// "Probe des Schoners" with the real saver, long enough for the clock to
// change while it runs (the saver and the clock draw in other fonts): "+"
// afterwards draws the minutes as a window opened with them does.
TEST_F(SaverSettingsTest, TheValueAfterARealPreviewIsDrawnInItsOwnFont) {
  constexpr toolkit::Rect kBox{160, 206, 180, 234};
  toolkit::showTime(560, 460, 0, 7);
  std::vector<uint8_t> expected, shown;
  writeIni("\x06\x05\x08\x10");
  runWith({look([&](WindowRig& t) { expected = t.area(kBox); }), press(kEsc)});

  writeIni("\x05\x05\x08\x10");
  onSaver_ = [this] {
    later(61 * kSecond, [this] { tap(kEnter); });
    saver::runScreenSaver();
  };
  runWith({key('p'), look([&](WindowRig& t) {
             t.later(62 * kSecond, [&t] { t.click(170, 195); });
             t.later(63 * kSecond, [&] { shown = t.area(kBox); });
             t.later(64 * kSecond, [&t] { t.tap(kEsc); });
           })});
  ASSERT_EQ(saverLog_.size(), 1u);
  EXPECT_EQ(shown, expected);
}

// TARVO.INI cannot be written: the message shows once the window is down;
// the chosen values stay in effect.
TEST_F(SaverSettingsTest, AFailedWriteShowsTheMessageAndKeepsTheChoice) {
  writeIni("\x03\x02\x08\x10");
  makeUnwritable("TARVO.INI");
  utilities_.settings = SettingsRecord{3, 2, 8, 16};  // the read delivers nothing: these stay
  const std::vector<uint8_t> before = screen();
  size_t ink = 0;
  runWith({at(170, 195), key('u'), press(kEnter), look([&](WindowRig& t) {
             const std::vector<uint8_t> text = t.area({190, 233, 370, 247});
             ink = size_t(std::count(text.begin(), text.end(), 0));
             EXPECT_EQ(t.toolkit_.windows.dialogOpen, 1);
           })});
  EXPECT_GT(ink, 150u);  // "Fehler beim Speichern!" in font 1
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(utilities_.settings.idleMinutes, 4);
  EXPECT_EQ(utilities_.settings.saverType, 4);
  EXPECT_EQ(toolkit_.windows.dialogOpen, 0);
}

}  // namespace
}  // namespace tarvo::saver
