#include "shell/dialogs.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/display.h"
#include "device/draw.h"
#include "device/machine.h"
#include "device/netware.h"
#include "platform/fonts.h"
#include "platform/mousedriver.h"
#include "screencheck.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace tarvo::shell {
namespace {

using test::Screen;
using Pixels = std::set<std::pair<uint16_t, uint16_t>>;
using toolkit::Rect;

// A shell run as the start-up leaves it: NetWare detected and the text
// screen captured in text mode, then the graphics mode, the base window and a
// full-screen main window, here covered with a pattern that changes from
// pixel row to pixel row.
class DialogMachine : public test::ShellMachine {
 public:
  explicit DialogMachine(const platform::MachineConfig& config = {}) : ShellMachine(config) {
    sh().networkPresent = device::detectNetWare();
    device::captureTextScreen();
    device::detectMachine();
    device::enterGraphicsMode();
    toolkit::openBaseWindow();
    toolkit::openWindow(0, 0, 640, 480, 7, 1);
    for (uint16_t y = 40; y < 440; ++y)
      for (uint16_t x = 40; x < 600; x += 7) device::drawSpanRaw(x, y, uint16_t(x + 6), uint16_t((x / 7 + y) % 16));
  }

  void typeAt(uint64_t delay, uint8_t character) {
    at(delay, [this, character] { machine().keyboard().hostType(character); });
  }
  // A short left click in the middle of the top level's zone for `key`.
  void clickAt(uint64_t delay, uint8_t key) {
    at(delay, [this, key] {
      const toolkit::ZoneTable& zones = toolkit::tk().zones;
      for (uint16_t n = zones.zoneTop; n > 0 && zones.slots[n].left != 0; --n) {
        const toolkit::HotZone& zone = zones.slots[n];
        if (zone.key != key) continue;
        machine().mouse().hostPlacePointer(uint16_t((zone.left + zone.right) / 2),
                                           uint16_t((zone.top + zone.bottom) / 2));
        machine().mouse().hostButtons(1);
        at(20'000, [this] { machine().mouse().hostButtons(0); });
        return;
      }
      ADD_FAILURE() << "no zone for key " << int(key);
    });
  }

  // Runs a dialog and tells whether it returned; one still waiting after a
  // minute of machine time is ended.
  bool returns(const std::function<void()>& dialog) {
    auto waiting = std::make_shared<bool>(true);
    at(60'000'000, [this, waiting] {
      if (*waiting) machine().requestExit(99);
    });
    try {
      dialog();
    } catch (const platform::ProgramExit&) {
      return false;
    }
    *waiting = false;
    return true;
  }

  Screen screen() { return screenIndices(); }
  bool pointerShown() { return machine().mouse().pointerImage().visible; }
};

class DialogsTest : public ::testing::Test, public DialogMachine {};

platform::MachineConfig withNetWare() {
  platform::MachineConfig config;
  config.netware = platform::NetWareConfig{};
  config.netware->server = "FS1";
  config.netware->user = "GAST";
  return config;
}

uint8_t colourIn(const Screen& s, uint16_t x, uint16_t y) { return s[y * 640 + x]; }

// Pixels of `colour` in the area, corners included.
Pixels pixelsOfColour(const Screen& s, Rect area, uint8_t colour) {
  Pixels found;
  for (uint16_t y = area.top; y <= area.bottom; ++y)
    for (uint16_t x = area.left; x <= area.right; ++x)
      if (colourIn(s, x, y) == colour) found.emplace(x, y);
  return found;
}

// The set bits of a string in an 8-pixel-wide ROM font, its first cell's
// top-left corner at (x, y).
Pixels glyphPixels(const uint8_t* font, uint16_t height, uint16_t x, uint16_t y, std::string_view text) {
  Pixels set;
  for (size_t i = 0; i < text.size(); ++i)
    for (uint16_t row = 0; row < height; ++row)
      for (uint16_t bit = 0; bit < 8; ++bit)
        if (font[uint8_t(text[i]) * height + row] & (0x80 >> bit)) set.emplace(uint16_t(x + 8 * i + bit), uint16_t(y + row));
  return set;
}

// A line in font 1 centred both ways on (x, y).
Pixels centredLine(uint16_t x, uint16_t y, std::string_view text) {
  return glyphPixels(platform::kFont8x14, 14, uint16_t(x - 4 * text.size()), uint16_t(y - 7), text);
}
// The band of rows such a line covers, between two x limits.
Rect bandOf(uint16_t y, uint16_t left, uint16_t right) { return {left, uint16_t(y - 7), right, uint16_t(y + 6)}; }

// Where two screens differ, for a readable failure.
std::string difference(const Screen& before, const Screen& after) {
  size_t count = 0, first = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i] && count++ == 0) first = i;
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, first at (" + std::to_string(first % 640) + ", " +
         std::to_string(first / 640) + ")";
}

// What every dialog must leave behind: the picture, the window stack and
// the pointer as they were.
void expectRestored(DialogMachine& m, const Screen& before, const toolkit::WindowStack& stackBefore) {
  EXPECT_EQ(difference(before, m.screen()), "");
  const toolkit::WindowStack& stack = toolkit::tk().windows;
  EXPECT_EQ(stack.dialogOpen, 0);
  EXPECT_EQ(stack.topIndex, stackBefore.topIndex);
  EXPECT_EQ(stack.current, stackBefore.current);
  EXPECT_TRUE(m.pointerShown());
}

// ---- help screen

const std::vector<std::pair<uint16_t, std::string>> kHelpLines = {
    {170, "W\x84hlen Sie Ihre Anwendung einfach durch"},
    {190, "Klicken auf dem entsprechenden Button oder"},
    {210, "durch Bet\x84tigen des jeweils unterstrichenen"},
    {230, "Buchstabens ihrer gew\x81nschten Anwendung."},
    {250, "(f\x81r 'OK' nur ENTER-Taste)"},
    {275, "Sollten Sie in einem Novell-Netzwerk als User"},
    {295, "angemeldet sein, werden alle Broadcast's des"},
    {315, "Servers \x81" "ber dieses Men\x81 an Sie weitergeleitet."},
};

TEST_F(DialogsTest, HelpShowsTitlePictureAndTextAndIgnoresEveryKeyButEnter) {
  const Screen before = screen();
  const toolkit::WindowStack stackBefore = toolkit::tk().windows;
  Screen shown;
  bool openAfterKeys = false, pointerDuring = false;
  at(20'000, [&] {
    shown = screen();
    pointerDuring = pointerShown();
  });
  typeAt(50'000, 'O');
  pressAt(100'000, "Esc");
  typeAt(150'000, 'x');
  at(190'000, [&] { openAfterKeys = toolkit::tk().windows.dialogOpen == 1; });
  pressAt(200'000, "Enter");

  ASSERT_TRUE(returns(showHelp));
  EXPECT_TRUE(openAfterKeys);
  EXPECT_TRUE(pointerDuring);
  EXPECT_GE(machine().now(), 200'000u);
  expectRestored(*this, before, stackBefore);

  // Title bar of scheme 2 with the title in white, centred on the window (120..516).
  EXPECT_EQ(colourIn(shown, 130, 140), 2);
  EXPECT_EQ(pixelsOfColour(shown, {126, 136, 514, 152}, 15), centredLine(318, 144, "Hilfe zum Men\x81system"));

  // The question mark at the points that tell its shapes and their order apart.
  struct Point {
    uint16_t x, y;
    uint8_t colour;
    const char* what;
  };
  const Point points[] = {
      {320, 182, 14, "large disc"},
      {279, 219, 8, "left end of the large disc's upper-left ring"},
      {361, 221, 15, "right end of its lower-right ring"},
      {335, 220, 7, "inner disc"},
      {300, 240, 7, "box over the large disc"},
      {290, 220, 15, "light line on the box"},
      {320, 260, 14, "stem box over the first box"},
      {310, 262, 8, "stem's dark left edge"},
      {330, 262, 15, "stem's light right edge"},
      {320, 304, 14, "dot"},
  };
  for (const Point& p : points) EXPECT_EQ(colourIn(shown, p.x, p.y), p.colour) << p.what;

  // Each line of text in black, centred both ways on x 320, over the picture.
  for (const auto& [y, text] : kHelpLines)
    EXPECT_EQ(pixelsOfColour(shown, bandOf(y, 130, 510), 0), centredLine(320, y, text)) << text;
}

TEST_F(DialogsTest, HelpClosesOnAClickOnOk) {
  const Screen before = screen();
  const toolkit::WindowStack stackBefore = toolkit::tk().windows;
  clickAt(50'000, 13);
  ASSERT_TRUE(returns(showHelp));
  EXPECT_GE(machine().now(), 50'000u);
  expectRestored(*this, before, stackBefore);
}

// ---- last DOS screen

// Row r, column k holds r * 80 + k, folded into 1..254, so every cell of a
// row differs and row 0 starts with control characters; column 53 holds
// full blocks, which would show at once if it were drawn.
platform::MachineConfig withTextScreen() {
  platform::MachineConfig config;
  config.textScreen.resize(2000);
  for (unsigned r = 0; r < 25; ++r)
    for (unsigned k = 0; k < 80; ++k) config.textScreen[r * 80 + k] = k == 53 ? 0xDB : uint8_t((r * 80 + k) % 254 + 1);
  return config;
}

TEST(LastDosScreen, ShowsTheFirstFiftyThreeColumnsOfAllRowsAndClosesOnEnterOrEsc) {
  for (const char* key : {"Esc", "Enter"}) {
    SCOPED_TRACE(key);
    const platform::MachineConfig config = withTextScreen();
    DialogMachine m(config);
    device::setFont(2, 0);
    device::setTextColour(5);
    device::setTextAlign(2, 2);
    const device::DrawState drawBefore = device::dev().draw;
    const Screen before = m.screen();
    const toolkit::WindowStack stackBefore = toolkit::tk().windows;
    Screen shown;
    bool openAfterKey = false;
    m.at(20'000, [&] { shown = m.screen(); });
    m.typeAt(50'000, 'x');
    m.at(90'000, [&] { openAfterKey = toolkit::tk().windows.dialogOpen == 1; });
    m.pressAt(100'000, key);

    ASSERT_TRUE(m.returns([] { showLastDosScreen(100, 100, 540, 380, 7); }));
    EXPECT_TRUE(openAfterKey);
    EXPECT_GE(m.machine().now(), 100'000u);
    expectRestored(m, before, stackBefore);
    EXPECT_EQ(device::dev().draw.font, drawBefore.font);
    EXPECT_EQ(device::dev().draw.textColour, drawBefore.textColour);
    EXPECT_EQ(device::dev().draw.horizontalAlign, drawBefore.horizontalAlign);
    EXPECT_EQ(device::dev().draw.verticalAlign, drawBefore.verticalAlign);

    // Title bar of scheme 5, its text in white, centred on the window (100..536).
    EXPECT_EQ(colourIn(shown, 110, 110), 5);
    EXPECT_EQ(pixelsOfColour(shown, {106, 106, 534, 122}, 15), centredLine(318, 114, "*** letztes DOS-Fenster ***"));

    // The black panel (105, 123)-(535, 348) holds exactly the glyphs of
    // columns 0..52 of the 25 rows in grey, 8 x 8 cells 9 pixels apart;
    // the control characters of row 0 show as their glyphs too.
    Pixels glyphs;
    for (uint16_t r = 0; r < 25; ++r) {
      const std::string_view row(reinterpret_cast<const char*>(&config.textScreen[r * 80]), 53);
      glyphs.merge(glyphPixels(platform::kFont8x8, 8, 110, uint16_t(128 + 9 * r), row));
    }
    size_t wrong = 0;
    for (uint16_t y = 123; y <= 348; ++y)
      for (uint16_t x = 105; x <= 535; ++x)
        if (colourIn(shown, x, y) != (glyphs.count({x, y}) ? 7 : 0) && wrong++ < 5)
          ADD_FAILURE() << "panel pixel (" << x << ", " << y << ") is " << int(colourIn(shown, x, y));
    EXPECT_EQ(wrong, 0u);
    // Column 52 is the last one drawn; column 53's full blocks would start at x 534.
    const Pixels last = glyphPixels(platform::kFont8x8, 8, 110 + 8 * 52, 128, std::string(1, char(config.textScreen[52])));
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(colourIn(shown, last.begin()->first, last.begin()->second), 7);
    for (uint16_t r = 0; r < 25; ++r) EXPECT_EQ(colourIn(shown, 534, uint16_t(128 + 9 * r)), 0) << r;
  }
}

// ---- exit warning

TEST_F(DialogsTest, WithoutNetWareConfirmExitGivesEnterAtOnceAndDrawsNothing) {
  ASSERT_EQ(sh().networkPresent, 0);
  const Screen before = screen();
  const uint64_t started = machine().now();
  uint8_t code = 0;
  ASSERT_TRUE(returns([&] { code = confirmExit(); }));
  EXPECT_EQ(code, 13);
  EXPECT_EQ(machine().now(), started);
  EXPECT_EQ(difference(before, screen()), "");
}

TEST(ConfirmExit, WithNetWareShowsTheWarningAndGivesTheAnsweringKey) {
  struct Case {
    const char* answer;
    std::function<void(DialogMachine&)> give;
    uint8_t code;
  };
  const Case cases[] = {
      {"Enter", [](DialogMachine& m) { m.pressAt(100'000, "Enter"); }, 13},
      {"a", [](DialogMachine& m) { m.typeAt(100'000, 'a'); }, 'a'},
      {"A", [](DialogMachine& m) { m.typeAt(100'000, 'A'); }, 'A'},
      {"Esc", [](DialogMachine& m) { m.pressAt(100'000, "Esc"); }, 27},
      {"click on OK", [](DialogMachine& m) { m.clickAt(100'000, 13); }, 13},
      {"click on Abbruch", [](DialogMachine& m) { m.clickAt(100'000, 'A'); }, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    DialogMachine m(withNetWare());
    ASSERT_EQ(sh().networkPresent, 1);
    const Screen before = m.screen();
    const toolkit::WindowStack stackBefore = toolkit::tk().windows;
    Screen shown;
    bool openAfterO = false;
    m.at(20'000, [&] { shown = m.screen(); });
    m.typeAt(50'000, 'O');
    m.at(90'000, [&] { openAfterO = toolkit::tk().windows.dialogOpen == 1; });
    c.give(m);

    uint8_t code = 0;
    ASSERT_TRUE(m.returns([&] { code = confirmExit(); }));
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(openAfterO);
    EXPECT_GE(m.machine().now(), 100'000u);
    expectRestored(m, before, stackBefore);

    // Title bar of scheme 5, white title centred on the window (120..516),
    // and the three black lines centred on x 320.
    EXPECT_EQ(colourIn(shown, 130, 170), 5);
    EXPECT_EQ(pixelsOfColour(shown, {126, 166, 514, 182}, 15),
              centredLine(318, 174, "*** Tarvo  Netware-Warnung ***"));
    const std::pair<uint16_t, const char*> lines[] = {
        {195, "Achtung !"}, {210, "Sie sind noch im Netzwerk angemeldet !"}, {230, "Men\x81 wirklich verlassen ?"}};
    for (const auto& [y, text] : lines)
      EXPECT_EQ(pixelsOfColour(shown, bandOf(y, 130, 510), 0), centredLine(320, y, text)) << text;
  }
}

// ---- over an open dialog

TEST(DialogsOverADialog, TheDosScreenAndTheExitWarningReturnAtOnce) {
  DialogMachine m(withNetWare());
  ASSERT_EQ(sh().networkPresent, 1);
  toolkit::openDialog(200, 200, 440, 300, 7, 1);
  const Screen before = m.screen();
  const toolkit::WindowStack stackBefore = toolkit::tk().windows;
  const uint64_t started = m.machine().now();
  uint8_t code = 0;
  ASSERT_TRUE(m.returns([&] {
    showLastDosScreen(100, 100, 540, 380, 7);
    code = confirmExit();
  }));
  EXPECT_EQ(code, 13);
  EXPECT_EQ(m.machine().now(), started);
  EXPECT_EQ(difference(before, m.screen()), "");
  EXPECT_EQ(toolkit::tk().windows.topIndex, stackBefore.topIndex);
  EXPECT_EQ(toolkit::tk().windows.dialogOpen, 1);
}

}  // namespace
}  // namespace tarvo::shell
