// The real tarvo binary, headless, in a fresh working directory per run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/subprocess.h"
#include "host/testfiles.h"
#include "menurecords.h"
#include "screencheck.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test::Record;

const fs::path kData = fs::path(TARVO_SOURCE_DIR) / "data";
const char* const kSystemFiles[] = {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI"};

const std::string kShellText =
    "@echo off\r\n"
    "echo ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\n"
    "COMMAND.COM\r\n";
const std::string kWord = "cd \\word\r\nword\r\n";

// A working directory with the system files, the outer batch file and a
// main menu whose entry 3 is a submenu.
class WorkDir {
 public:
  WorkDir() {
    for (const char* name : kSystemFiles) fs::copy_file(kData / name, dir_.root() / name);
    dir_.write("HMENUE.BAT", "@echo off\r\n");
    dir_.write("HMENUE.INI", test::menuFile({
                                 {"Word", "W", "Textverarbeitung", 0, "cd \\word\r\nword"},
                                 {"Excel", "x", "Tabellen", 0, "excel"},
                                 {"Abrechnung", "A", "Buchhaltung", 0, "abr"},
                                 {"Werkzeuge!", "k", "Kleine Helfer", 1, ""},
                                 {"Quiz", "Q", "Spiel", 0, "quiz"},
                             }));
    dir_.write("UNTER3.INI", test::menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
  }

  const host::test::TempDir& dir() const { return dir_; }
  const host::test::TempDir& scripts() const { return scripts_; }
  std::optional<std::string> file(const std::string& name) const {
    if (!fs::exists(dir_.root() / name)) return std::nullopt;
    std::ifstream in(dir_.root() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool readOnly(const std::string& name) const {
    struct stat st {};
    return stat(dir_.path(name).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }

  // Runs the shell with the script lines, a pause of 500 ms before each so
  // that no key reaches the shell while it is busy drawing.
  // `launcher` comes before the binary (a command that starts it).
  host::test::Finished run(const std::vector<std::string>& lines, const std::vector<std::string>& options = {},
                           const std::vector<std::string>& launcher = {}) {
    std::string script = "wait 2000\n";
    for (const std::string& line : lines) script += line + "\nwait 500\n";
    std::vector<std::string> args = launcher;
    args.insert(args.end(), {TARVO_BINARY, "--headless", "--script", scripts_.write("script.txt", script), "--dir",
                             dir_.root().string()});
    args.insert(args.end(), options.begin(), options.end());
    return host::test::runProgram(args);
  }
  std::string netWareFile() const {
    return scripts_.write("netware.txt", "server = FS1\nversion = 311\nconnection = 5\nuser = GAST\n");
  }

 private:
  host::test::TempDir dir_, scripts_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "; ";
  return s;
}

struct Case {
  std::vector<std::string> script;
  int status;
  std::string handoff;  // HMTMP.BAT at the end
};

void expectRuns(const std::vector<Case>& cases, bool netWare = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.script));
    WorkDir work;
    std::vector<std::string> options;
    if (netWare) options = {"--set", "netware=" + work.netWareFile()};
    const host::test::Finished r = work.run(c.script, options);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(work.file("HMTMP.BAT"), c.handoff);
    EXPECT_TRUE(work.readOnly("HMENUE.BAT"));
    EXPECT_TRUE(work.readOnly("STANDARD.PAL"));
  }
}

TEST(EndToEnd, AProgramEntryByHotkeyInEitherCaseOrByClick) {
  expectRuns({
      {{"key w"}, 0, kWord},
      {{"key Shift+w"}, 0, kWord},
      {{"key x"}, 0, "excel\r\n"},
      {{"key Shift+x"}, 0, "excel\r\n"},
      {{"click 150 135"}, 0, kWord},
      {{"click 150 175"}, 0, "excel\r\n"},
      // In the submenu, by key and by click on its first button.
      {{"key k", "key t"}, 0, "tool\r\n"},
      {{"click 150 255", "click 170 155"}, 0, "tool\r\n"},
  });
}

TEST(EndToEnd, TheDosShellFromTheMainMenuAndFromASubmenu) {
  expectRuns({
      {{"key F4"}, 0, kShellText},
      {{"key k", "key F4"}, 0, kShellText},
  });
}

TEST(EndToEnd, LeavingWithoutNetWareIsImmediate) {
  expectRuns({
      {{"key F10"}, 1, ""},
      {{"key z"}, 1, ""},
      {{"click 520 425"}, 1, ""},  // "Zurück zu DOS"
  });
}

TEST(EndToEnd, CommandsThatReturnToTheMainMenu) {
  expectRuns({
      {{"key Esc", "key w"}, 0, kWord},
      {{"key 1", "key w"}, 0, kWord},  // "1" + 32 is "Q", but a digit is no letter
      {{"key h", "key Enter", "key w"}, 0, kWord},
      {{"key F3", "key Esc", "key w"}, 0, kWord},
      {{"key k", "key Esc", "key w"}, 0, kWord},
      {{"key k", "key F10", "key w"}, 0, kWord},
      {{"key k", "click 520 435", "key w"}, 0, kWord},  // "zum Hauptmenü"
  });
}

TEST(EndToEnd, WithNetWareLeavingAsksFirst) {
  expectRuns(
      {
          {{"key F10", "key Enter"}, 1, ""},
          // "a" answers the warning and does not choose the entry with hotkey A.
          {{"key F10", "key a", "key x"}, 0, "excel\r\n"},
          {{"key z", "key Esc", "key x"}, 0, "excel\r\n"},
          // Still asking: the script runs out.
          {{"key F10", "key o"}, 3, ""},
      },
      true);
}

// Exit 0 only with the whole hand-off written: a HMTMP.BAT that cannot be
// written keeps the user in the menu, which then leaves with F10.
TEST(EndToEnd, AHandOffThatCannotBeWrittenKeepsTheUserInTheMenu) {
  const std::vector<std::string> chooseThenLeave = {"key w", "wait 3000", "key F10"};
  {
    SCOPED_TRACE("a folder named HMTMP.BAT");
    WorkDir work;
    fs::create_directories(work.dir().root() / "HMTMP.BAT" / "inside");
    EXPECT_EQ(work.run(chooseThenLeave).status, 1);
    EXPECT_TRUE(fs::is_directory(work.dir().root() / "HMTMP.BAT" / "inside"));
  }
  {
    SCOPED_TRACE("a file-size limit below the commands");
    WorkDir work;
    const host::test::Finished r = work.run(chooseThenLeave, {}, {"prlimit", "--fsize=10"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(work.file("HMTMP.BAT"), "");
  }
  {
    SCOPED_TRACE("a read-only HMTMP.BAT left behind, a link that leads out");
    for (const bool link : {false, true}) {
      WorkDir work;
      const fs::path target = work.dir().root().parent_path() / (work.dir().root().filename().string() + ".out");
      std::ofstream(target) << "stale";
      if (link) {
        fs::create_symlink(target, work.dir().root() / "HMTMP.BAT");
      } else {
        fs::copy_file(target, work.dir().root() / "HMTMP.BAT");
        fs::permissions(work.dir().root() / "HMTMP.BAT", fs::perms::all, fs::perm_options::remove);
      }
      EXPECT_EQ(work.run({"key w"}).status, 0);
      EXPECT_EQ(work.file("HMTMP.BAT"), kWord);
      EXPECT_FALSE(fs::is_symlink(work.dir().root() / "HMTMP.BAT"));
      std::ifstream in(target);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "stale");
      fs::remove(target);
    }
  }
}

TEST(EndToEnd, StartUpFailuresEndWithOneAndLeaveTheFilesChecked) {
  struct Failure {
    size_t file;   // index into kSystemFiles
    int length;    // -1: missing
  };
  const Failure failures[] = {{0, -1}, {1, 766}, {2, 3}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(kSystemFiles[f.file]);
    WorkDir work;
    const fs::path damaged = work.dir().root() / kSystemFiles[f.file];
    if (f.length < 0) {
      fs::remove(damaged);
    } else {
      fs::resize_file(damaged, uintmax_t(f.length));
    }
    const host::test::Finished r = work.run({"key Esc", "key Enter"});
    EXPECT_EQ(r.status, 1) << r.err;
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(work.readOnly(kSystemFiles[i]), i < f.file || (i == f.file && f.length >= 0)) << kSystemFiles[i];
    if (f.length < 0)
      EXPECT_FALSE(fs::exists(damaged)) << "a missing file was left behind empty";
    else
      EXPECT_EQ(fs::file_size(damaged), uintmax_t(f.length));
    EXPECT_EQ(work.file("HMTMP.BAT"), std::nullopt);
    EXPECT_FALSE(work.readOnly("HMENUE.BAT"));
  }

  WorkDir work;
  const host::test::Finished r = work.run({"key Enter"}, {"--set", "vga=none"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "Es ist mindestens eine Standard VGA-Karte erforderlichTastendruck f\xC3\xBCr Programmabbruch!");
  for (const char* name : kSystemFiles) EXPECT_FALSE(work.readOnly(name)) << name;
  EXPECT_EQ(work.file("HMTMP.BAT"), std::nullopt);
  EXPECT_FALSE(work.readOnly("HMENUE.BAT"));
}

// The settings, palettes and main menu as links to files of another folder:
// the shell starts with them and chooses from that menu; the settings
// window's save through the link fails and leaves the target as it was.
TEST(EndToEnd, FilesLinkedFromOutsideAreReadAndNeverWritten) {
  WorkDir work;
  host::test::TempDir outside;
  const char* const linked[] = {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI", "HMENUE.INI"};
  std::vector<std::string> before;
  for (const char* name : linked) {
    before.push_back(*work.file(name));
    fs::rename(work.dir().root() / name, outside.root() / name);
    fs::create_symlink(outside.root() / name, work.dir().root() / name);
  }
  // F7, then "+" on the idle time and OK: the save's message shows 2.5 s.
  const host::test::Finished r = work.run({"key F7", "key Right", "key Enter", "wait 3000", "key x"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(work.file("HMTMP.BAT"), "excel\r\n");
  for (size_t i = 0; i < std::size(linked); ++i) {
    SCOPED_TRACE(linked[i]);
    EXPECT_TRUE(fs::is_symlink(work.dir().root() / linked[i]));
    EXPECT_EQ(outside.read(linked[i]), before[i]);
    EXPECT_NE(fs::status(outside.root() / linked[i]).permissions() & fs::perms::owner_write, fs::perms::none);
  }
}

// A station's working folder on a read-only share, its files another
// user's: the shell starts with them as they are, and what it cannot write
// it says, as any failed save.
TEST(EndToEnd, AReadOnlyWorkingFolderOfAnotherUserRuns) {
  WorkDir work;
  const std::string colours = work.scripts().path("menu.png");
  // Another user (nobody) where the test runs as root, who may write anywhere.
  std::vector<std::string> asOther;
  if (geteuid() == 0) asOther = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  using fs::perms;
  for (const auto& e : fs::directory_iterator(work.dir().root()))
    fs::permissions(e.path(), perms::owner_read | perms::group_read | perms::others_read);
  const perms readable = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                         perms::others_read | perms::others_exec;
  fs::permissions(work.dir().root(), readable);
  fs::permissions(work.scripts().root(), perms::all);
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(work.dir().root()))
    before[e.path().filename().string()] = *work.file(e.path().filename().string());

  // The saver settings saved (F7, OK), a program chosen, then leave.
  const host::test::Finished r = work.run({"colours " + colours, "key F7", "key Enter", "wait 3000", "key x",
                                           "wait 3000", "key F10", "key Enter"},
                                          {}, asOther);
  fs::permissions(work.dir().root(), perms::owner_all);
  EXPECT_EQ(r.status, 1) << r.err;
  const host::test::Png menu = host::test::readPng(colours);
  ASSERT_TRUE(menu.ok) << "no picture of the main menu";
  EXPECT_EQ(*menu.at(320, 93), 1) << "the main menu's blue title bar";
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(work.dir().root()))
    after[e.path().filename().string()] = *work.file(e.path().filename().string());
  EXPECT_EQ(after, before);
}

// A locked station: F2, the editor of an empty submenu and F4 do nothing;
// the entries still run.
TEST(EndToEnd, ALockedStationOpensNeitherTheEditorNorTheDosShell) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "not locked");
    WorkDir work;
    work.dir().write("UNTER3.INI", "");  // "Werkzeuge!" has an empty submenu
    const std::string before = work.scripts().path("before.png"), after = work.scripts().path("after.png");
    const std::string lock = locked ? "lock=1" : "lock=0";
    const host::test::Finished r = work.run(
        {"colours " + before, "key F2", "colours " + after, "key Esc", "key k", "key Esc", "key F4", "key x"},
        {"--set", lock});
    EXPECT_EQ(r.status, 0) << r.err;
    const host::test::Png a = host::test::readPng(before), b = host::test::readPng(after);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels == b.pixels, locked) << "F2 opened the editor";
    EXPECT_EQ(work.file("UNTER3.INI"), "");
    // Unlocked, F4 hands over the DOS shell before "x" could choose Excel.
    EXPECT_EQ(work.file("HMTMP.BAT"), locked ? std::string("excel\r\n") : kShellText);
  }
}

// A user's session with the setup editor, then the next start.
TEST(EndToEnd, MenusMadeInTheSetupEditorShowAtTheNextStart) {
  WorkDir work;
  const std::string tool = *work.file("UNTER3.INI");
  // Each field: its key, the text typed, Enter.
  auto field = [](const char* key, const std::string& text) {
    return std::vector<std::string>{std::string("key ") + key, "type " + text, "key Enter"};
  };
  std::vector<std::string> script = {"key F2", "key f"};
  auto add = [&script](const std::vector<std::string>& lines) { script.insert(script.end(), lines.begin(), lines.end()); };
  // A sixth entry, a program, and a seventh, a submenu.
  add(field("b", "Neu"));
  add(field("k", "N"));
  add(field("t", "Neuer Eintrag"));
  add(field("i", "echo neu"));
  add({"key Enter", "key f"});
  add(field("b", "Sub"));
  add(field("k", "S"));
  add(field("t", "Mehr davon"));
  add({"key u", "key Enter"});
  // The new submenu is empty: choosing it opens the editor for it.
  add({"key s"});
  add(field("b", "Eins"));
  add(field("k", "E"));
  add(field("t", "erste"));
  add(field("i", "echo eins"));
  add({"key Enter", "key Enter"});
  // Word goes from the top to the end: deleted, then added again.
  add({"key F2", "key l", "key f"});
  add(field("b", "Word"));
  add(field("k", "W"));
  add(field("t", "Textverarbeitung"));
  add(field("i", "cd \\word"));
  add({"type word", "key Enter", "key Enter", "key Enter", "key F10"});

  host::test::Finished r = work.run(script);
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(work.file("HMENUE.INI"), test::menuFile({
                                         {"Excel", "x", "Tabellen", 0, "excel"},
                                         {"Abrechnung", "A", "Buchhaltung", 0, "abr"},
                                         {"Werkzeuge!", "k", "Kleine Helfer", 1, ""},
                                         {"Quiz", "Q", "Spiel", 0, "quiz"},
                                         {"Neu", "N", "Neuer Eintrag", 0, "echo neu\r\n"},
                                         {"Sub", "S", "Mehr davon", 1, ""},
                                         {"Word", "W", "Textverarbeitung", 0, "cd \\word\r\nword\r\n"},
                                     }));
  // The submenu files moved down with their entries.
  EXPECT_EQ(work.file("UNTER2.INI"), tool);
  EXPECT_EQ(work.file("UNTER5.INI"), test::menuFile({{"Eins", "E", "erste", 0, "echo eins\r\n"}}));
  for (const char* gone : {"UNTER3.INI", "UNTER6.INI"}) EXPECT_EQ(work.file(gone), std::nullopt) << gone;

  // The next start shows the new menu and runs the new submenu's entry.
  const std::string shot = (work.dir().root() / "menu.png").string();
  r = work.run({"colours " + shot, "key s", "key e"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(work.file("HMTMP.BAT"), "echo eins\r\n\r\n");
  const host::test::Png png = host::test::readPng(shot);
  ASSERT_TRUE(png.ok && png.channels() == 1);
  const test::Screen screen(png.pixels.begin(), png.pixels.end());
  // Entry rows 40 pixels apart from y = 120; labels centred on x = 150
  // (the underlined hotkey's cell left out), extra texts from x = 220.
  test::expectText(screen, 1, "eu", 146, 288, 0);
  test::expectText(screen, 1, "Neuer Eintrag", 220, 288, 0);
  test::expectText(screen, 1, "ub >>", 134, 328, 0);
  test::expectText(screen, 1, "Mehr davon", 220, 328, 0);
  test::expectText(screen, 1, "ord", 142, 368, 0);
  test::expectText(screen, 1, "Tabellen", 220, 128, 0);
}

// F6, F8 and F9 open their windows on the main menu and in a submenu, which
// go on waiting afterwards; inside the help dialog they open nothing (a
// window opened there would take Enter, and "w" would not reach the menu).
TEST(EndToEnd, FunctionKeysOpenTheUtilityWindowsWhereTheShellWaits) {
  struct Run {
    std::vector<std::string> script;
    int iniByte2Change, userPaletteByte2Change;
  } runs[] = {
      {{"key F6", "click 390 200", "key Enter", "key w"}, 1, 0},
      {{"key k", "key F6", "click 390 200", "click 390 200", "key Enter", "key Esc", "key w"}, 2, 0},
      {{"key F9", "click 180 160", "click 343 290", "key Enter", "key w"}, 0, 1},
      {{"key k", "key F9", "click 180 160", "click 343 290", "key Esc", "key Esc", "key w"}, 0, 0},
      {{"key F8", "key x", "key Enter", "key w"}, 0, 0},
      {{"key h", "key F9", "key F8", "key F6", "key Enter", "key w"}, 0, 0},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(joined(run.script));
    WorkDir work;
    const std::string ini = *work.file("TARVO.INI"), palette = *work.file("ANWENDER.PAL");
    const host::test::Finished r = work.run(run.script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(work.file("HMTMP.BAT"), kWord);
    std::string expectedIni = ini, expectedPalette = palette;
    expectedIni[2] = char(ini[2] + run.iniByte2Change);
    expectedPalette[2] = char(palette[2] + run.userPaletteByte2Change);
    EXPECT_EQ(work.file("TARVO.INI"), expectedIni);
    EXPECT_EQ(work.file("ANWENDER.PAL"), expectedPalette);
    EXPECT_TRUE(work.readOnly("TARVO.INI"));
    EXPECT_TRUE(work.readOnly("ANWENDER.PAL"));
  }
}

}  // namespace
}  // namespace tarvo::shell
