#include "shell/setupeditor.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "keyscript.h"
#include "menurecords.h"
#include "screencheck.h"
#include "shell/mainscreen.h"
#include "shell/startup.h"
#include "toolkit/context.h"

namespace tarvo::shell {
namespace {

using test::menuFile;
using test::Record;
using test::Screen;

const std::vector<Record> kMenu = {
    {"Word", "W", "Textverarbeitung", 0, "word"},
    {"Werkzeug", "k", "Kleine Helfer", 1, ""},
    {"Quiz", "Q", "Spiel", 0, "quiz"},
};

// The editor started from the main screen, with the user's steps scheduled
// one after another.
class SetupEditorTest : public test::ShellTest {
 protected:
  void start(const std::vector<Record>& mainMenu) {
    writeSystemFiles();
    writeHost("HMENUE.INI", menuFile(mainMenu));
    startUp();
    drawMainScreen();
    buildMainMenu();
  }
  void steps(const std::vector<std::string>& more) { t_ = test::scheduleSteps(*this, more, t_); }
  // The screen 270 ms after the last step so far, before the next: inside a
  // message or a text window it opened (after the button's 230 ms press).
  void capture(Screen& screen) {
    at(t_ - 30'000, [this, &screen] { screen = screenIndices(); });
  }
  // The steps so far against the editor; they start afresh afterwards.
  void runEditor(const char* name = nullptr, uint16_t menuIndex = kMainMenuIndex) {
    test::RunLimit limit(*this, t_ + 5'000'000);
    runSetupEditor(name, menuIndex);
    t_ = 500'000;
  }

  uint64_t t_ = 500'000;
};

// A message's text, left-aligned in font 1 at (166, 240) in the wide
// dialog or (190, 240) in the narrow one.
void expectMessage(const Screen& screen, bool wide, const std::string& text) {
  ASSERT_FALSE(screen.empty());
  test::expectText(screen, 1, text, wide ? 166 : 190, 233, 0);
  EXPECT_EQ(screen[225 * 640 + (wide ? 155 : 180)], 0) << "the dialog's corner";
}

TEST_F(SetupEditorTest, TheFormShowsTheFirstEntry) {
  start(kMenu);
  Screen form;
  capture(form);
  steps({"<Esc>"});
  runEditor();

  ASSERT_EQ(form.size(), 640u * 480u);
  // The title bar of the window (100, 110)-(536, 396), text centred on x = 318.
  test::expectText(form, 1, "*** Setup Hauptmen\x81 ***", 318 - 4 * 23, 117, 15);
  test::expectText(form, 1, "Word", 230, 148, 0);
  test::expectText(form, 1, "W", 230, 178, 0);
  test::expectText(form, 1, "Textverarbeitung", 230, 208, 0);
  // The number in font 2 at double size, centred on (500, 175), magenta.
  test::expectGlyph(form, 2, true, '1', 492, 159, 5);
  // The first entry: "<< vorheriges" greyed (its underlined "v" aside),
  // "nächstes >>" and "Batchinhalt..." black; "Programm" is marked.
  test::expectText(form, 1, "<< ", 208, 338, 8);
  test::expectText(form, 1, "orheriges", 240, 338, 8);
  test::expectText(form, 1, "chstes >>", 352, 338, 0);
  test::expectText(form, 1, "Batch", 124, 238, 0);
  EXPECT_EQ(form[290 * 640 + 261], 0) << "the mark of Programm";
  EXPECT_EQ(form[315 * 640 + 261], 7) << "Untermenü unmarked";
  // The frames and the line between fields and kind.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{110, 140}, {109, 139}, {531, 331}, {300, 270}})
    EXPECT_EQ(form[size_t(y) * 640 + size_t(x)], 0) << x << "," << y;
  EXPECT_EQ(form[150 * 640 + 300], 15) << "the button text's box";
}

// The save at the end rewrites each menu as it was: a key that got through
// a disabled "Hinzufügen" would leave an empty entry that the save check
// refuses.
TEST_F(SetupEditorTest, LimitsDisableAddingAndDeleting) {
  struct Case {
    const char* what;
    size_t entries;
    uint16_t menuIndex;
    std::vector<std::string> steps;
    bool addOn, deleteOn;
  };
  const Case cases[] = {
      {"main menu, 7 entries", 7, kMainMenuIndex, {"f", "<Enter>"}, false, true},
      {"main menu, 6 entries", 6, kMainMenuIndex, {"f", "L", "<Enter>"}, true, true},
      {"main menu, 1 entry", 1, kMainMenuIndex, {"L", "<Enter>"}, true, false},
      {"submenu, 6 entries", 6, 2, {"F", "<Enter>"}, false, true},
  };
  start(kMenu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Record> menu;
    for (size_t i = 0; i < c.entries; ++i)
      menu.push_back({"Eintrag" + std::to_string(i), "E", "x", 0, "run" + std::to_string(i)});
    const std::string file = c.menuIndex == kMainMenuIndex ? "HMENUE.INI" : "UNTER2.INI";
    writeHost(file, menuFile(menu));
    Screen form;
    capture(form);
    steps(c.steps);
    EXPECT_EQ(exitCodeOf([this, &c] { runEditor("Name", c.menuIndex); }), std::nullopt);
    EXPECT_EQ(readHost(file), menuFile(menu));
    ASSERT_EQ(form.size(), 640u * 480u);
    // "Hinzufügen" and "Löschen" in the bottom row, black or grey.
    test::expectText(form, 1, "Hinz", 299, 378, c.addOn ? 0 : 8);
    test::expectText(form, 1, "\x94sche", 199, 378, c.deleteOn ? 0 : 8);
  }
}

}  // namespace
}  // namespace tarvo::shell
