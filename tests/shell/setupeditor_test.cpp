#include "shell/setupeditor.h"

#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "keyscript.h"
#include "platform/dosfiles.h"
#include "menurecords.h"
#include "screencheck.h"
#include "shell/mainscreen.h"
#include "shell/startup.h"
#include "toolkit/toolkit.h"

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
  EXPECT_EQ(screen[250 * 640 + 300], 4) << "the dialog's body";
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

// Entry 0's hotkey typed anew over "W"; a refused one shows its message,
// and the field opens again with "W", which Enter keeps.
TEST_F(SetupEditorTest, HotkeyVerdicts) {
  enum Verdict { Accepted, InUse, NotInText };
  struct Case {
    const char* typed;
    Verdict verdict;
  };
  const Case cases[] = {
      {"b", Accepted},
      {"W", Accepted},   // its own hotkey again
      {"i", InUse},      // entry 1 has "I": duplicates are found case-blind
      {"h", InUse},      // the letters of "Hilfe" and of the exit button,
      {"H", InUse},      // in the button text or not
      {"z", InUse},
      {"Z", InUse},
      {"w", NotInText},  // the button text is compared case-exact
      {"X", NotInText},
      {"q", NotInText},  // a duplicate of "Q" and not in the text: the text wins
  };
  const std::vector<Record> menu = {
      {"Whizbang", "W", "x", 0, "w"}, {"Wieso", "I", "x", 0, "i"}, {"Quiz", "Q", "x", 0, "q"}};
  start(menu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    writeHost("HMENUE.INI", menuFile(menu));
    Screen message;
    steps({"k", c.typed, "<Enter>"});
    capture(message);
    if (c.verdict != Accepted) steps({"<wait 2600>", "<Enter>"});
    steps({"<Enter>"});
    runEditor();
    std::vector<Record> saved = menu;
    if (c.verdict == Accepted) saved[0].hotkey = c.typed;
    EXPECT_EQ(readHost("HMENUE.INI"), menuFile(saved));
    if (c.verdict == InUse) expectMessage(message, true, "Hotkey wird bereits woanders verwendet!");
    if (c.verdict == NotInText) expectMessage(message, true, "Hotkey kommt nicht im Buttontext vor!");
    if (c.verdict == Accepted) {
      ASSERT_EQ(message.size(), 640u * 480u);
      EXPECT_EQ(message[250 * 640 + 300], 7) << "the form's body, no message";
    }
  }
}

// A new entry has no button text, so no hotkey can pass yet; an empty one
// lets the user out of the field, and the save check insists on it later.
TEST_F(SetupEditorTest, AnEmptyHotkeyLeavesTheField) {
  start(kMenu);
  Screen afterHotkey, atSave;
  steps({"f", "k", "<Enter>"});
  capture(afterHotkey);
  steps({"b", "Neu", "<Enter>", "t", "neu", "<Enter>", "i", "n", "<Enter>", "<Enter>", "<Enter>"});
  capture(atSave);
  steps({"<wait 2600>", "<Esc>"});
  EXPECT_EQ(exitCodeOf([this] { runEditor(); }), std::nullopt);
  ASSERT_EQ(afterHotkey.size(), 640u * 480u);
  EXPECT_EQ(afterHotkey[250 * 640 + 300], 7) << "no message";
  expectMessage(atSave, false, "   Hotkey ohne Inhalt!");
  EXPECT_EQ(readHost("HMENUE.INI"), menuFile(kMenu));
}

// Entries in order, and in each entry button text, hotkey, extra text and
// (for a program) batch text; the editor moves to the entry concerned.
TEST_F(SetupEditorTest, TheSaveCheckMovesToTheFirstEntryWithAnEmptyField) {
  start({
      {"Werkzeug", "W", "Helfer", 1, ""},  // a submenu needs no batch text
      {"Eins", "E", "", 0, ""},
      {"", "N", "zwei", 0, "neu"},
  });
  Screen textField, batchField, buttonField, saved;
  steps({"<Enter>"});
  capture(textField);
  steps({"<wait 2600>", "t", "abc", "<Enter>", "<Enter>"});
  capture(batchField);
  steps({"<wait 2600>", "i", "run", "<Enter>", "<Enter>", "<Enter>"});
  capture(buttonField);
  steps({"<wait 2600>", "b", "Neu", "<Enter>", "<Enter>"});
  runEditor();
  expectMessage(textField, false, " Textfeld ohne Inhalt!");
  expectMessage(batchField, false, "Batchfeld ohne Inhalt!");
  expectMessage(buttonField, false, "   Button ohne Inhalt!");
  EXPECT_EQ(readHost("HMENUE.INI"), menuFile({
                                        {"Werkzeug", "W", "Helfer", 1, ""},
                                        {"Eins", "E", "abc", 0, "run\r\n"},
                                        {"Neu", "N", "zwei", 0, "neu"},
                                    }));
}

TEST_F(SetupEditorTest, AnEmptyButtonTextIsRefusedAtOnce) {
  start(kMenu);
  Screen message;
  steps({"b", "<Home>", "<Del>", "<Del>", "<Del>", "<Del>", "<Enter>"});
  capture(message);
  steps({"<wait 2600>", "Neu", "<Enter>", "<Enter>"});
  runEditor();
  expectMessage(message, false, "Buttontext ohne Inhalt!");
  std::vector<Record> saved = kMenu;
  saved[0].button = "Neu";
  saved[0].hotkey = "W";
  EXPECT_EQ(readHost("HMENUE.INI"), menuFile(saved));
}

// The submenu editor offers no kind: "p" and "u" do nothing, and a hand-made
// submenu entry is saved as a program.
TEST_F(SetupEditorTest, TheSubmenuEditorSavesEveryEntryAsAProgram) {
  start(kMenu);
  writeHost("UNTER1.INI", menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}, {"Tiefer", "f", "nein", 1, "t"}}));
  Screen form;
  capture(form);
  steps({"n", "u", "<Enter>"});
  runEditor("Werkzeug", 1);
  EXPECT_EQ(readHost("UNTER1.INI"),
            menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}, {"Tiefer", "f", "nein", 0, "t"}}));
  EXPECT_EQ(readHost("HMENUE.INI"), menuFile(kMenu));
  ASSERT_EQ(form.size(), 640u * 480u);
  const std::string title = "*** Setup Untermen\x81 Werkzeug ***";
  test::expectText(form, 1, title, uint16_t(318 - 4 * title.size()), 117, 15);
  test::expectText(form, 1, "keine Untermen\x81's weiter m\x94glich...", 320 - 4 * 35, 283, 0);
}

TEST_F(SetupEditorTest, AbbruchLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    std::string cancel;
  };
  const Case cases[] = {{"a", "a"}, {"A", "A"}, {"Esc", "<Esc>"}, {"a click on Abbruch", "<click 500 385>"}};
  start(kMenu);
  writeHost("UNTER1.INI", menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
  const std::set<std::string> files = hostFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Delete the submenu entry and make the first one a submenu: changes a
    // save would take.
    steps({"n", "L", "v", "u", "t", "!", "<Enter>", c.cancel});
    runEditor();
    EXPECT_EQ(readHost("HMENUE.INI"), menuFile(kMenu));
    EXPECT_EQ(readHost("UNTER1.INI"), menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
    EXPECT_EQ(hostFiles(), files);
  }
  // A missing submenu file exists, empty, once the editor has opened it.
  steps({"<Esc>"});
  runEditor("Quiz", 2);
  EXPECT_EQ(readHost("UNTER2.INI"), "");
}

// Deleting the first entry moves both submenus down with their files, and
// the file of the position left over goes.
TEST_F(SetupEditorTest, SavingMovesAndDeletesSubmenuFiles) {
  start({{"Prog", "P", "p", 0, "p"}, {"Sub1", "S", "s", 1, ""}, {"Sub2", "u", "u", 1, ""}});
  const std::string stale = menuFile({{"Alt", "A", "alt", 0, "alt"}});
  const std::string first = menuFile({{"Eins", "E", "eins", 0, "eins"}});
  const std::string second = menuFile({{"Zwei", "Z", "zwei", 0, "zwei"}});
  writeHost("UNTER0.INI", stale);
  writeHost("UNTER1.INI", first);
  writeHost("UNTER2.INI", second);
  std::set<std::string> files = hostFiles();
  steps({"L", "<Enter>"});
  runEditor();
  EXPECT_EQ(readHost("HMENUE.INI"), menuFile({{"Sub1", "S", "s", 1, ""}, {"Sub2", "u", "u", 1, ""}}));
  EXPECT_EQ(readHost("UNTER0.INI"), first);
  EXPECT_EQ(readHost("UNTER1.INI"), second);
  files.erase("UNTER2.INI");
  EXPECT_EQ(hostFiles(), files);

  // Turning a submenu into a program deletes its file.
  steps({"n", "p", "i", "run", "<Enter>", "<Enter>", "<Enter>"});
  runEditor();
  EXPECT_EQ(readHost("HMENUE.INI"), menuFile({{"Sub1", "S", "s", 1, ""}, {"Sub2", "u", "u", 0, "run\r\n"}}));
  files.erase("UNTER1.INI");
  EXPECT_EQ(hostFiles(), files);
}

// A menu that cannot be read is not edited: the message says so, and the
// keys meant for the editor (an entry filled in, OK) change no file.
TEST_F(SetupEditorTest, AMenuThatCannotBeReadIsNotEditedOrSavedOver) {
  start(kMenu);
  writeHost("UNTER1.INI", menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
  const std::set<std::string> files = hostFiles();
  platform::DosFiles& dos = machine().dos().files();
  for (uint32_t n : {1u, 2u, 5u}) {  // the open, the first and a later read
    SCOPED_TRACE(n);
    dos.injectFault({dos.reads() + n, platform::DiskFaultKind::ReadError});
    Screen message;
    capture(message);
    // The entry an empty read would leave, filled in, and OK.
    steps({"<wait 300>", "b", "Neu", "<Enter>", "k", "N", "<Enter>", "t", "neu", "<Enter>", "i", "neu", "<Enter>",
           "<Enter>", "<Enter>", "<wait 3000>", "<Esc>"});
    runEditor();
    dos.injectFault({0, platform::DiskFaultKind::ReadError});
    expectMessage(message, false, "Fehler beim Lesen!");
    EXPECT_EQ(readHost("HMENUE.INI"), menuFile(kMenu));
    EXPECT_EQ(readHost("UNTER1.INI"), menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
    EXPECT_EQ(hostFiles(), files);
  }
}

// A save that fails says so and keeps the editor open with what was typed;
// the files stay as they were, and the next try saves it all.
TEST_F(SetupEditorTest, AFailedSaveKeepsTheEditorOpen) {
  struct Case {
    const char* what;
    std::function<void(SetupEditorTest&)> fail, mend;
  };
  const Case cases[] = {
      {"a full disk", [](SetupEditorTest&) { test::FileSizeLimit::set(100); },
       [](SetupEditorTest&) { test::FileSizeLimit::lift(); }},
      {"a read-only folder",
       [](SetupEditorTest& t) { std::filesystem::permissions(t.path(""), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove); },
       [](SetupEditorTest& t) { std::filesystem::permissions(t.path(""), std::filesystem::perms::owner_write, std::filesystem::perm_options::add); }},
  };
  start(kMenu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a read-only folder" && geteuid() == 0) {
      std::cout << "root writes into a read-only folder: that case is skipped\n";
      continue;
    }
    writeHost("HMENUE.INI", menuFile(kMenu));
    const std::set<std::string> files = hostFiles();
    Screen message;
    std::optional<std::string> during;
    steps({"f", "b", "Neu", "<Enter>", "k", "N", "<Enter>", "t", "neu", "<Enter>", "i", "neu", "<Enter>", "<Enter>",
           "<Enter>"});
    capture(message);
    at(t_ - 300'000 - 50'000, [this, &c] { c.fail(*this); });
    at(t_ + 2'700'000, [this, &c, &during] {
      c.mend(*this);
      during = readHost("HMENUE.INI");
    });
    steps({"<wait 2600>", "<Enter>"});
    runEditor();
    expectMessage(message, false, "Fehler beim Speichern!");
    EXPECT_EQ(during, menuFile(kMenu));
    std::vector<Record> saved = kMenu;
    saved.push_back({"Neu", "N", "neu", 0, "neu\r\n"});
    EXPECT_EQ(readHost("HMENUE.INI"), menuFile(saved));
    EXPECT_EQ(hostFiles(), files);
  }
}

}  // namespace
}  // namespace tarvo::shell
