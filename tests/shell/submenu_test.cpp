#include "shell/submenu.h"

#include "device/fileslots.h"
#include "menurecords.h"
#include "screencheck.h"
#include "shell/handoff.h"
#include "shell/mainscreen.h"
#include "shell/startup.h"
#include "toolkit/toolkit.h"

namespace tarvo::shell {
namespace {

using test::Record;

constexpr char kName[] = "Werkzeuge!";
constexpr uint16_t kPosition = 3;

// Seven records of which six show; the second is a submenu entry, which a
// submenu cannot hold.
const std::vector<Record> kTools = {
    {"Tool", "T", "Werkzeug", 0, "tool\r\n"},
    {"Tiefer", "f", "nicht erlaubt", 1, "tiefer"},
    {"Quelle", "Q", "Quelltexte", 0, "q"},
    {"Rechner", "R", "Taschenrechner", 0, "calc"},
    {"Uhr", "U", "Wecker", 0, "uhr"},
    {"Zip", "i", "Packer", 0, "zip"},
    {"Siebter", "S", "nicht gezeigt", 0, "sieben"},
};

class SubmenuTest : public test::ShellTest {
 protected:
  // The main screen with its menu, as the main loop calls the submenu.
  void SetUp() override {
    writeSystemFiles();
    writeHost("HMENUE.INI", test::menuFile({{"Word", "W", "", 0, "word"}, {kName, "k", "", 1, ""}}));
    startUp();
    drawMainScreen();
    buildMainMenu();
  }
  // Keys from 0.5 s on, one every 0.5 s: named keys, or one character.
  void keys(std::initializer_list<const char*> names) {
    uint64_t delay = 500'000;
    for (const char* name : names) {
      if (std::strlen(name) == 1) {
        const uint8_t c = uint8_t(name[0]);
        at(delay, [this, c] { machine().keyboard().hostType(c); });
      } else {
        pressAt(delay, name);
      }
      delay += 500'000;
    }
  }
  bool handoffSlotOpen() { return device::fileClose(3) == 0; }
};

TEST_F(SubmenuTest, TheWindowShowsSixEntriesAndRefusesANestedSubmenu) {
  writeHost("UNTER3.INI", test::menuFile(kTools));
  keys({"Esc"});
  EXPECT_EQ(runSubmenu(kName, kPosition), SubmenuResult::Back);

  // The window stays on screen: the main loop paints over it. Its level
  // holds the two bottom-row buttons and the first six entries.
  const toolkit::ZoneTable& zones = toolkit::tk().zones;
  ASSERT_EQ(zones.slots[zones.zoneTop - 8].left, 0) << "the level's separator";
  const std::string zoneKeys = "zHTfQRUi";
  for (size_t i = 0; i < zoneKeys.size(); ++i)
    EXPECT_EQ(zones.slots[zones.zoneTop - 7 + i].key, uint8_t(zoneKeys[i])) << "zone " << i;
  for (uint16_t i = 0; i < 6; ++i) {
    const uint16_t y0 = uint16_t(140 + 40 * i);
    const toolkit::HotZone& z = zones.slots[zones.zoneTop - 5 + i];
    EXPECT_EQ((std::array<uint16_t, 4>{z.left, z.top, z.right, z.bottom}),
              (std::array<uint16_t, 4>{120, y0, 220, uint16_t(y0 + 30)}))
        << "entry " << i;
  }
  // The bottom row of the window (60, 100)-(605, 445): "zum Hauptmenü" at
  // the right end, "Hilfe" first from the left.
  const toolkit::HotZone& back = zones.slots[zones.zoneTop - 7];
  const toolkit::HotZone& help = zones.slots[zones.zoneTop - 6];
  EXPECT_EQ((std::array<uint16_t, 4>{back.left, back.right, help.left, help.right}),
            (std::array<uint16_t, 4>{450, 600, 64, 134}));

  const test::Screen screen = screenIndices();
  // The title holds the main entry's text as it is; font 1 centred on the
  // title bar at (330, 114).
  const std::string title = std::string("*** Untermen\x81 ") + kName + " ***";
  test::expectText(screen, 1, title, uint16_t(330 - 4 * title.size()), 107, 15);
  // Labels centred on x = 170, texts from x = 240; the nested entry gets
  // " >>" and the error text instead of its own.
  // (The underlined hotkeys T and f carry an underscore in their cells.)
  test::expectText(screen, 1, "ool", 162, 148, 0);
  test::expectGlyph(screen, 1, false, 'T', 154, 148, 0, false);
  test::expectText(screen, 1, "Tie", 134, 188, 0);
  test::expectGlyph(screen, 1, false, 'f', 158, 188, 0, false);
  test::expectText(screen, 1, "er >>", 166, 188, 0);
  test::expectText(screen, 1, "Fehler! -> keine weiteren Untermen", 240, 188, 0);
  test::expectText(screen, 1, "Quelltexte", 240, 228, 0);
}

TEST_F(SubmenuTest, CommandsAndTheirResults) {
  struct Case {
    std::initializer_list<const char*> keys;
    SubmenuResult result;
    std::string handoff;
    bool slotOpen;
  };
  const std::string shell = shellHandoffText();
  const Case cases[] = {
      {{"Esc"}, SubmenuResult::Back, "", true},
      {{"z"}, SubmenuResult::Back, "", true},
      {{"Z"}, SubmenuResult::Back, "", true},
      {{"F10"}, SubmenuResult::Back, "", true},
      // The setup editor, left with Abbruch, and back to the main menu.
      {{"F2", "Esc"}, SubmenuResult::Back, "", true},
      {{"F4"}, SubmenuResult::HandedOver, shell, true},
      {{"t"}, SubmenuResult::HandedOver, "tool\r\n\r\n", false},
      {{"Q"}, SubmenuResult::HandedOver, "q\r\n", false},
      // "1" + 32 is "Q", but a digit chooses no letter.
      {{"1", "2", "F4"}, SubmenuResult::HandedOver, shell, true},
      // The seventh record is not shown and cannot be chosen.
      {{"s", "Esc"}, SubmenuResult::Back, "", true},
      {{"F1", "Enter", "F3", "Esc", "i"}, SubmenuResult::HandedOver, "zip\r\n", false},
  };
  writeHost("UNTER3.INI", test::menuFile(kTools));
  for (const Case& c : cases) {
    std::string trace;
    for (const char* k : c.keys) trace += std::string(k) + " ";
    SCOPED_TRACE(trace);
    keys(c.keys);
    EXPECT_EQ(runSubmenu(kName, kPosition), c.result);
    EXPECT_EQ(readHost("HMTMP.BAT"), c.handoff);
    EXPECT_EQ(handoffSlotOpen(), c.slotOpen);
    openHandoffFile();
  }
}

TEST_F(SubmenuTest, ANestedSubmenuEntryOnlyFlashesTheErrorWindow) {
  writeHost("UNTER3.INI", test::menuFile(kTools));
  keys({"f", "Esc"});
  // The screen before the key, while the error window is open, and after it.
  test::Screen before, during, after;
  at(400'000, [&] { before = screenIndices(); });
  for (uint64_t t = 500'000; t < 1'000'000; t += 2'000) {
    at(t, [&] {
      const bool open = toolkit::tk().windows.dialogOpen;
      if (open && during.empty()) during = screenIndices();
      if (!open && !during.empty() && after.empty()) after = screenIndices();
    });
  }
  EXPECT_EQ(runSubmenu(kName, kPosition), SubmenuResult::Back);
  ASSERT_FALSE(during.empty()) << "no error window";
  // (200, 200)-(440, 400) drawn like scheme 0; both lines centred on x = 320
  // in colour 6.
  EXPECT_EQ(during[300 * 640 + 300], 7);
  EXPECT_EQ(during[200 * 640 + 200], 0);
  test::expectText(during, 1, "Fehler !!!", 280, 243, 6);
  test::expectText(during, 1, "Kein weiteres Untermen\x81", 192, 273, 6);
  // The picture comes back whole when the window closes, also left of the
  // window where the second line, 256 pixels wide, reached.
  EXPECT_EQ(after, before);
  EXPECT_EQ(readHost("HMTMP.BAT"), "");
}

TEST_F(SubmenuTest, AnEmptyOrMissingSubmenuFileGoesToTheSetupEditor) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    if (!missing) writeHost("UNTER3.INI", "");
    // The setup editor opens, and Abbruch leaves the file as the open made it.
    keys({"Esc"});
    EXPECT_EQ(runSubmenu(kName, kPosition), SubmenuResult::Edited);
    EXPECT_EQ(readHost("UNTER3.INI"), "") << "created empty";
    // The editor's form is left on top for the main loop to paint over; no
    // submenu window came first.
    EXPECT_EQ(toolkit::topWindowRect(), (toolkit::Rect{100, 110, 536, 396}));
    EXPECT_TRUE(handoffSlotOpen());
    openHandoffFile();
  }
}

}  // namespace
}  // namespace tarvo::shell
