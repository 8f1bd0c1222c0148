#include "shell/mainscreen.h"

#include "device/fileslots.h"
#include "menurecords.h"
#include "screencheck.h"
#include "shell/startup.h"
#include "toolkit/toolkit.h"

namespace tarvo::shell {
namespace {

using test::expectGlyph;
using test::expectText;
using test::Record;

// Seven entries are shown; the eighth record is not. Entry 3 is a submenu
// whose button text fills its 10 bytes.
const std::vector<Record> kSampleMenu = {
    {"Word", "W", "Textverarbeitung", 0, "cd \\word\r\nword"},
    {"Excel", "x", "Tabellen", 0, "excel"},
    {"Paint", "P", "Malprogramm", 0, "paint"},
    {"Werkzeuge!", "k", "Kleine Helfer", 1, ""},
    {"Mail", "M", "Post", 0, "mail"},
    {"Datenbank", "D", "Adressen", 0, "db"},
    {"Norton", "N", "Dateien", 0, "nc"},
    {"Achter", "A", "nicht gezeigt", 0, "acht"},
};

class MainScreenTest : public test::ShellTest {
 protected:
  void SetUp() override {
    writeSystemFiles();
    writeHost("HMENUE.INI", test::menuFile(kSampleMenu));
    startUp();
    drawMainScreen();
  }
  void expectPixels(std::initializer_list<std::array<uint16_t, 3>> points) {
    for (const auto& [x, y, colour] : points) EXPECT_EQ(pixel(x, y), colour) << "at (" << x << "," << y << ")";
  }
};

TEST_F(MainScreenTest, HeaderLogoAndDiskFollowTheirDrawingOrder) {
  SCOPED_TRACE("yellow header with its sunken lower edge, and the red rule under the title");
  expectPixels({{5, 5, 14}, {635, 69, 14}, {300, 60, 14}, {300, 70, 8}, {300, 71, 15}, {126, 41, 4}, {150, 42, 4},
                {505, 45, 4}, {520, 50, 4}, {521, 50, 14}});
  SCOPED_TRACE("the disk: body, black slot and its window, yellow edges and label");
  expectPixels({{489, 45, 8}, {475, 45, 0}, {471, 45, 8}, {459, 30, 14}, {491, 30, 14}, {463, 28, 14},
                {480, 21, 14}, {505, 30, 14}, {499, 50, 14}, {503, 55, 8}, {509, 60, 8}, {500, 60, 0},
                // the later line crosses the earlier box
                {502, 54, 14}});
  SCOPED_TRACE("the grey logo plate: light top and left edges under the dark bottom and right ones");
  expectPixels({{15, 60, 7}, {10, 30, 15}, {50, 7, 15}, {50, 67, 8}, {92, 30, 8}, {10, 67, 8}, {92, 7, 8}});
  SCOPED_TRACE("the red logo: its lines, the single pixel and the fans");
  expectPixels({{40, 37, 4}, {55, 42, 4}, {50, 46, 4}, {33, 8, 4}, {79, 20, 4}, {91, 8, 4}, {87, 12, 4}, {63, 36, 4}});

  // "NOVELL" and "NetWare" centred on x = 52 in the 8 x 8 font, standing on y.
  const test::Screen screen = screenIndices();
  expectText(screen, 0, "NOVELL", 28, 50, 4);
  expectText(screen, 0, "NetWare", 24, 58, 8);
  // The big T (8 x 16 doubled) and the A after the small line's blank (8 x 8 doubled).
  expectGlyph(screen, 2, true, 'T', 200, 12, 0);
  expectGlyph(screen, 0, true, 'A', 216, 22, 0);
  expectGlyph(screen, 2, true, 'M', 280, 12, 0);
  expectGlyph(screen, 0, true, 0x9A, 328, 22, 0);
}

TEST_F(MainScreenTest, ClockFaceAndDial) {
  // The centre rows of the three ovals reach 45 pixels either side.
  expectPixels({{534, 32, 15}, {535, 33, 7}, {545, 33, 7}, {626, 34, 8}, {610, 20, 7}});
  // The time and date plate with its sunken frame.
  expectPixels({{562, 50, 14}, {559, 50, 8}, {580, 43, 8}, {580, 54, 15}, {601, 50, 15}});
  // Dial: shade on the left of the top row, light on the right of the lower
  // one, yellow face, grey hour marks.
  expectPixels({{564, 24, 8}, {596, 26, 15}, {575, 31, 14}, {580, 12, 8}, {580, 37, 8}, {567, 25, 8}, {593, 25, 8}});
  // 9:05 on the virtual clock: the red minute hand points at 1 o'clock.
  expectPixels({{586, 15, 4}, {580, 25, 4}});
}

TEST_F(MainScreenTest, FunctionKeyBar) {
  expectPixels({{6, 470, 14}, {300, 460, 14}, {4, 460, 8}, {300, 452, 8}, {636, 460, 15}, {300, 477, 15},
                {4, 477, 15}, {636, 452, 15}});
  struct Key {
    uint16_t x;
    std::string name, label;
  };
  const Key keys[] = {{32, "F1", "Hilfe"},    {96, "F2", "Setup"},  {160, "F3", "...Was?"}, {224, "F4", "Shell"},
                      {288, "F5", "Novell"},  {352, "F6", "Maus"},  {416, "F7", "Schoner"}, {480, "F8", "System"},
                      {544, "F9", "Farben"},  {608, "F10", "Ende"}};
  const test::Screen screen = screenIndices();
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    // Font 1 (8 x 14) centred on x: the key name stands on 465, the label on 476.
    expectGlyph(screen, 1, false, uint8_t(k.name[0]), uint16_t(k.x - 4 * k.name.size()), 451, 5);
    expectGlyph(screen, 1, false, uint8_t(k.label[0]), uint16_t(k.x - 4 * k.label.size()), 462, 0);
  }
}

TEST_F(MainScreenTest, MenuButtonsForASampleMenu) {
  buildMainMenu();
  const toolkit::ZoneTable& zones = toolkit::tk().zones;
  const test::Screen screen = screenIndices();
  // The main window's level: the two bottom-row buttons, then the seven entries.
  ASSERT_EQ(zones.slots[zones.zoneTop - 9].left, 0) << "the level's separator";
  const std::string keys = "ZHWxPkMDN";
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(zones.slots[zones.zoneTop - 8 + i].key, uint8_t(keys[i])) << "zone " << i;
  EXPECT_EQ(toolkit::findZone('A'), 0) << "the eighth record has no button";

  for (uint16_t p = 0; p < 7; ++p) {
    SCOPED_TRACE("entry " + std::to_string(p));
    const uint16_t y0 = uint16_t(120 + 40 * p);
    const toolkit::HotZone& z = zones.slots[zones.zoneTop - 6 + p];
    EXPECT_EQ((std::array<uint16_t, 4>{z.left, z.top, z.right, z.bottom}),
              (std::array<uint16_t, 4>{100, y0, 200, uint16_t(y0 + 30)}));
    // The sunken field beside the button, and the extra text in it from x = 220.
    EXPECT_EQ(pixel(210, y0), 0);
    EXPECT_EQ(pixel(214, uint16_t(y0 + 4)), 0);
    expectGlyph(screen, 1, false, uint8_t(kSampleMenu[p].extra[0]), 220, uint16_t(y0 + 8), 0);
  }

  // "Word" centred on x = 150, the W underlined one pixel lower.
  expectGlyph(screen, 1, false, 'W', 134, 128, 0, false);
  expectText(screen, 1, "ord", 142, 128, 0);
  const uint8_t* underscore = platform::kFont8x14 + '_' * 14;
  for (uint16_t row = 0; row < 14; ++row)
    if (underscore[row]) {
      EXPECT_EQ(screen[(129 + row) * 640 + 134], 0) << "underscore row " << row;
    }
  // The submenu's 10-character text gets " >>": 13 cells from x = 98, over
  // the button's edges, its hotkey k (the fourth cell) underlined.
  expectGlyph(screen, 1, false, 'W', 98, 248, 0, false);
  expectGlyph(screen, 1, false, '>', 194, 248, 0, false);
  for (uint16_t row = 0; row < 14; ++row)
    if (underscore[row]) {
      EXPECT_EQ(screen[(249 + row) * 640 + 122], 0) << "underscore row " << row;
    }

  EXPECT_EQ(readHost("HMTMP.BAT"), "") << "the hand-off file is created empty";
  EXPECT_EQ(device::fileClose(3), 0) << "and stays open in slot 3";
}

TEST_F(MainScreenTest, GoldenMainScreenWithTheSampleMenu) {
  buildMainMenu();
  test::expectGolden(*this, "mainscreen");
}

TEST(MainMenuKeys, HotkeysMatchInEitherCaseAndDigitsOnlyThemselves) {
  MenuTable table;
  const char* hotkeys[] = {"A", "a", "b", "Q", "1", "\x81", "\x99"};
  for (const char* h : hotkeys) table.entries[table.count++].hotkey[0] = h[0];
  struct Case {
    uint8_t code;
    int entry;
  };
  const Case cases[] = {
      {'A', 0}, {'a', 0},     // the first of "A" and "a" wins for both cases
      {'B', 2}, {'b', 2},     // a lower-case hotkey answers to the upper-case code
      {'q', 3}, {'Q', 3},     //
      {'1', 4},               // "1" + 32 is "Q", but a digit chooses its own hotkey only
      {0x81, 5}, {0x9A, 5},   // "ü" answers to Ü and ü, as its button does
      {0x94, 6}, {0x99, 6},   // and "Ö" to ö and Ö
      {0x84, -1}, {0x8E, -1},
      {'c', -1}, {27, -1}, {13, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(entryForCode(table, c.code), c.entry) << "code " << int(c.code);

  table.count = 3;  // only the entries of the menu count
  EXPECT_EQ(entryForCode(table, 'Q'), -1);
}

TEST(MainMenuKeys, AnUmlautTakesItsOwnEntryBeforeTheOtherCase) {
  // "Äpfel" and "äpfel" may stand in one menu; each answers to its own form
  // and only a lone umlaut answers to both.
  MenuTable both;
  const char* hotkeys[] = {"\x84", "\x8E", "\x99", "\x94", "\x81", "\x9A"};
  for (const char* h : hotkeys) both.entries[both.count++].hotkey[0] = h[0];
  MenuTable lone;
  lone.entries[lone.count++].hotkey[0] = '\x8E';
  struct Case {
    const MenuTable* table;
    uint8_t code;
    int entry;
  };
  const Case cases[] = {
      {&both, 0x84, 0}, {&both, 0x8E, 1}, {&both, 0x99, 2},
      {&both, 0x94, 3}, {&both, 0x81, 4}, {&both, 0x9A, 5},
      {&lone, 0x8E, 0}, {&lone, 0x84, 0}, {&lone, 'a', -1},
  };
  for (const Case& c : cases) EXPECT_EQ(entryForCode(*c.table, c.code), c.entry) << "code " << int(c.code);
}

// The main loop, run in-process so that HMENUE.INI can change while it waits.
void typeAt(test::ShellMachine& m, uint64_t delay, char c) {
  m.at(delay, [&m, c] { m.machine().keyboard().hostType(uint8_t(c)); });
}

TEST(MainLoop, TheMainMenuIsReadAgainAfterASubmenuAndAfterTheSetupEditor) {
  struct Case {
    const char* name;
    std::function<void(test::ShellMachine&)> leaveAndComeBack;  // around 3.5 s
  };
  const Case cases[] = {
      {"submenu",
       [](test::ShellMachine& m) {
         typeAt(m, 3'000'000, 'k');
         m.pressAt(4'000'000, "Esc");
       }},
      {"setup editor",
       [](test::ShellMachine& m) {
         m.pressAt(3'000'000, "F2");
         m.pressAt(4'000'000, "Esc");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShellMachine m;
    m.writeSystemFiles();
    m.writeHost("HMENUE.INI", test::menuFile(kSampleMenu));
    m.writeHost("UNTER3.INI", test::menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
    c.leaveAndComeBack(m);
    // While the main menu is away, a new first entry takes the place of Word.
    m.at(3'500'000, [&m] { m.writeHost("HMENUE.INI", test::menuFile({{"Neu", "W", "", 0, "neu"}})); });
    typeAt(m, 5'000'000, 'w');
    EXPECT_EQ(test::ShellMachine::exitCodeOf([] { runShell(); }), 0);
    EXPECT_EQ(m.readHost("HMTMP.BAT"), "neu\r\n");
  }
}

}  // namespace
}  // namespace tarvo::shell
