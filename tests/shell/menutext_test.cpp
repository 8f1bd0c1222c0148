/*
 * Checks the text form of the DOS menu files in both directions: exportMenus turns HMENUE.INI and
 * the UNTERn.INI files into text, importMenus writes them back from it. The fixture's tests put
 * host files in place, call these functions in process and compare the whole directory afterwards,
 * so a stray, missing or changed file shows up as well as a wrong byte. One test hands
 * checkMenuTable a table built in memory. The last two start the real program with its
 * command-line options and judge it by exit status, messages and the picture it draws.
 */
#include "shell/menutext.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "host/subprocess.h"
#include "host/testfiles.h"
#include "menurecords.h"
#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "shelltest.h"

namespace tarvo::shell {
namespace {

using test::menuFile;
using test::Record;
using test::ShellTest;
namespace fs = std::filesystem;

const fs::path kSource = TARVO_SOURCE_DIR;

// A file that cannot be opened gives an empty string and no error, so a comparison of two missing
// files would pass. An absolute path replaces kSource when the two are joined, which lets the
// program tests read files of their temporary directories through this function too.
std::string sourceFile(const fs::path& path) {
  std::ifstream in(kSource / path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Treats the directory as one value, a map from file name to bytes: setFiles makes it exactly
// that, files reads it back, and a test compares the two maps.
class MenuTextTest : public ShellTest {
 protected:
  // The result of readHost is dereferenced unchecked. That holds as long as the names just listed
  // are readable files, so anything else a test puts there has to be gone before this call.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const std::string& name : hostFiles()) all[name] = *readHost(name);
    return all;
  }
  void setFiles(const std::map<std::string, std::string>& all) {
    // Clearing first makes the map the full content of the directory, so nothing from an earlier
    // case can linger. With an empty map this simply empties it.
    for (const std::string& name : hostFiles()) fs::remove_all(path(name));
    for (const auto& [name, bytes] : all) writeHost(name, bytes);
  }
  // The import's result and what it wrote to standard error.
  std::pair<int, std::string> import(const std::string& text) {
    std::ostringstream err;
    // The text is passed in directly. "m.txt" is the name that the messages start with, and the
    // expectations below rely on it.
    const int result = importMenus(text, "m.txt", err);
    return {result, err.str()};
  }
  // Export, empty the directory, import: the files must come back as they were.
  void expectRoundTrip(const std::map<std::string, std::string>& menus) {
    setFiles(menus);
    const std::string text = exportMenus();
    // Without this step an import that wrote nothing would still pass, because the original files
    // would be lying there.
    setFiles({});
    const auto [result, err] = import(text);
    EXPECT_EQ(result, 0) << err << text;
    EXPECT_EQ(err, "");
    EXPECT_EQ(files(), menus) << text;
  }
};

std::map<std::string, std::string> sampleMenus() {
  return {{"HMENUE.INI", sourceFile("data/HMENUE.INI")}, {"UNTER1.INI", sourceFile("data/UNTER1.INI")}};
}

// The lines that are not comments or blank.
std::vector<std::string> contentLines(const std::string& text) {
  // A line counts as a comment only if '#' is its first character, and as blank only if it is
  // empty. One made of spaces, or an indented '#', stays in the result.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

TEST_F(MenuTextTest, TheSampleMenusExportAsTheirSourceAndComeBackByteForByte) {
  setFiles(sampleMenus());
  // Comments and blank lines may differ between the export and the source text, but order, spacing
  // and wording of the other lines may not.
  EXPECT_EQ(contentLines(exportMenus()), contentLines(sourceFile("tools/data/menus.txt")));
  expectRoundTrip(sampleMenus());
}

TEST_F(MenuTextTest, EveryByteInEveryFieldComesBack) {
  // Starts at 1 because byte 0 is the padding of a field and the import refuses it inside a text.
  for (int value = 1; value <= 255; ++value) {
    SCOPED_TRACE(value);
    const char b = char(value);
    const std::string one(1, b);
    // H and Z in either case are refused as hotkeys, so those four bytes are tested in the texts
    // only, with the W or A beside them as the hotkey instead.
    const bool reserved = std::string("HhZz").find(b) != std::string::npos;
    // The second entry normally has the hotkey K. When the byte under test is k or K the first
    // entry holds that key already, and case does not count, so the second one takes M.
    const bool k = b == 'k' || b == 'K';
    // The byte first, last and in the middle of each field, and as the hotkey
    // wherever it may be one.
    const std::string main = menuFile({
        {one + "W", reserved ? "W" : one, one + "x" + one, 0, one + "\r\n" + "y" + one},
        {"K" + one + "M", k ? "M" : "K", "Sub" + one, 1, ""},
    });
    // The submenu entry is second in the main menu, at position 1 counted from 0, so its file is
    // UNTER1.INI. This batch text ends with CR LF while the one in the main menu breaks off in
    // mid-line, so both endings are covered.
    const std::string sub = menuFile({{one + "A", reserved ? "A" : one, one, 0, "run " + one + "\r\n"}});
    expectRoundTrip({{"HMENUE.INI", main}, {"UNTER1.INI", sub}});

    // The text itself is UTF-8 without control characters.
    setFiles({{"HMENUE.INI", main}, {"UNTER1.INI", sub}});
    // The files were set again just above, so this export does not depend on whether the round
    // trip succeeded.
    const std::string text = exportMenus();
    const std::u32string chars = platform::decodeUtf8(text);
    // U+FFFD is the replacement character, the usual mark of a decoder for malformed input.
    // Finding none means that bytes above 127 were written as proper UTF-8.
    EXPECT_EQ(chars.find(U'\uFFFD'), std::u32string::npos);
    for (char32_t c : chars) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F)) << uint32_t(c);
  }
}

TEST_F(MenuTextTest, EmptyMenusAndTheLargestMenuComeBack) {
  // 70 + 2 + 82 + 2 = 156 bytes, the full width of the batch field, so no NUL is left to mark its
  // end.
  const std::string batch156 = std::string(70, 'a') + "\r\n" + std::string(82, 'b') + "\r\n";
  std::vector<Record> mainEntries, subEntries;
  // Positions 0 to 5 become submenus and position 6 a program, which reaches both limits at once:
  // seven main entries and six in a submenu. The keys run from A to G and so stop short of the
  // reserved H. Button texts are 8 characters long and extra texts 30, the longest the import
  // accepts.
  for (int p = 0; p < 7; ++p) {
    const std::string key(1, char('A' + p));
    mainEntries.push_back({key + "2345678", key, std::string(29, 'x') + key, uint16_t(p < 6 ? 1 : 0),
                           p < 6 ? "" : batch156});
    if (p < 6) subEntries.push_back({key + "bcdefgh", key, std::string(30, 'y'), 0, batch156});
  }
  std::map<std::string, std::string> largest{{"HMENUE.INI", menuFile(mainEntries)}};
  for (uint16_t p = 0; p < 6; ++p) largest[submenuFileName(p)] = menuFile(subEntries);

  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"empty submenu files",
       {{"HMENUE.INI", menuFile({{"Prog", "P", "x", 0, "p\r\n"}, {"Eins", "E", "x", 1, ""}, {"Zwei", "w", "x", 1, ""}})},
        {"UNTER1.INI", ""},
        {"UNTER2.INI", ""}}},
      {"an empty main menu", {{"HMENUE.INI", ""}}},
      {"seven main entries and six of six submenu entries, every field full", largest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRoundTrip(c.files);
  }
}

TEST_F(MenuTextTest, EachFaultIsReportedWithItsLineAndNothingIsWritten) {
  const std::string head = "[HMENUE.INI]\n";
  const std::string prog = "button = Prog\nhotkey = P\ntext = Programm\nrun = prog\n";
  struct Case {
    std::string text, err;
  } cases[] = {
      // Lines 1: [HMENUE.INI], 2: button, 3: hotkey, 4: text, 5: run.
      {head + "button = Neunzehn9\nhotkey = N\ntext = x\nrun = p\n", "2: button text longer than 8 characters"},
      {head + "button =\nhotkey = P\ntext = x\nrun = p\n",
       "2: the button text is empty\nm.txt:3: the hotkey 'P' does not occur in the button text"},
      {head + "button = Prog\ntext = x\nrun = p\n", "2: the hotkey is missing"},
      {head + "button = PRog\nhotkey = PR\ntext = x\nrun = p\n", "3: the hotkey is one character, not 'PR'"},
      {head + "button = PRog\nhotkey = PRo\ntext = x\nrun = p\n", "3: the hotkey is one character, not 'PRo'"},
      {head + "button = prog\nhotkey = P\ntext = x\nrun = p\n", "3: the hotkey 'P' does not occur in the button text"},
      {head + "button = Hilfe2\nhotkey = H\ntext = x\nrun = p\n", "3: H and Z are the hotkeys of the Hilfe and exit buttons"},
      {head + "button = zeit\nhotkey = z\ntext = x\nrun = p\n", "3: H and Z are the hotkeys of the Hilfe and exit buttons"},
      {head + "button = Prog\nhotkey = H\ntext = x\nrun = p\n", "3: the hotkey 'H' does not occur in the button text"},
      {head + prog + "button = pair\nhotkey = p\ntext = x\nrun = p\n",
       "7: the hotkey 'p' is entry 1's already (case does not count)"},
      {head + "button = Prog\nhotkey = P\nrun = p\n", "2: the text is empty"},
      {head + "button = Prog\nhotkey = P\ntext = " + std::string(31, 't') + "\nrun = p\n",
       "4: text longer than 30 characters"},
      {head + "button = Prog\nhotkey = P\ntext = x\n", "2: a program entry needs a run line"},
      {head + "button = Prog\nhotkey = P\ntext = x\nrun = " + std::string(100, 'r') + "\nrun = " +
           std::string(53, 'r') + "\n",
       "6: run lines longer than 156 bytes (CR LF counts two)"},
      {head + "button = Prog\nhotkey = P\ntext = x\nkind = menu\nrun = p\n", "5: kind is program or submenu, not 'menu'"},
      {head + "button = Sub\nhotkey = S\ntext = x\nkind = submenu\n[UNTER0.INI]\n" + prog + "kind = submenu\n",
       "11: a submenu holds program entries only"},
      {head + "button = Sub\nhotkey = S\ntext = x\nkind = submenu\n",
       "5: a submenu entry needs its [UNTER0.INI] (empty for an empty submenu)"},
      {head + prog + "[UNTER1.INI]\n", "6: [UNTER1.INI] holds the submenu of main entry 2, which is no submenu entry"},
      {"[UNTER0.INI]\n", "1: no [HMENUE.INI]: the main menu must be given"},
      {head + prog + "[hmenue.ini]\n", "6: [HMENUE.INI] given twice (first on line 1)"},
      {head + prog + "[UNTER7.INI]\nbutton = x\n", "6: [UNTER7.INI] is no menu file: HMENUE.INI or UNTER0.INI .. UNTER6.INI"},
      {"[HMENUE.INI\n", "1: a [FILE] line ends with ]\nm.txt:1: no [HMENUE.INI]: the main menu must be given"},
      {"button = Prog\n" + head + prog, "1: 'button' before the first [FILE]"},
      {head + "hotkey = P\n" + prog, "2: an entry starts with 'button ='"},
      {head + prog + "text = noch einmal\n", "6: 'text' given twice in this entry (first on line 4)"},
      {head + prog + "befehl = x\n", "6: unknown key 'befehl' (button, hotkey, text, kind, run, tail)"},
      {head + prog + "Programm\n", "6: expected [FILE] or KEY = VALUE"},
      {head + prog + "tail = x\nrun = y\n", "7: 'run' after the tail (line 6)"},
      {head + "button = Prog\nhotkey = P\ntext = 5 \xE2\x82\xAC\nrun = p\n", "4: U+20AC is not in code page 437"},
      {head + "button = Prog\nhotkey = P\ntext = \xC3(\nrun = p\n", "4: not UTF-8 text"},
      {head + "button = Prog\nhotkey = P\ntext = a\\x00b\nrun = p\n", "4: a menu text cannot hold the byte 0"},
      {head + "button = Prog\nhotkey = P\ntext = a" + std::string(1, '\0') + "b\nrun = p\n",
       "2: the text is empty\nm.txt:4: NUL byte (not a text file?)"},
  };
  std::string eight = head, seven = head + "button = Sub\nhotkey = S\ntext = x\nkind = submenu\n[UNTER0.INI]\n";
  for (char c : std::string("ABCDEFG")) eight += "button = " + std::string(1, c) + "\nhotkey = " + c + "\ntext = x\nrun = p\n";
  for (char c : std::string("ABCDEF")) seven += "button = " + std::string(1, c) + "\nhotkey = " + c + "\ntext = x\nrun = p\n";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({eight + "button = I\nhotkey = I\ntext = x\nrun = p\n", "30: more than 7 entries in the main menu"});
  all.push_back({seven + "button = I\nhotkey = I\ntext = x\nrun = p\n", "31: more than 6 entries in a submenu"});

  std::map<std::string, std::string> before = sampleMenus();
  // A file that is no menu file, to show that a refused import leaves such files alone as well.
  before["NOTIZ.TXT"] = "nicht anfassen";
  setFiles(before);
  for (const Case& c : all) {
    SCOPED_TRACE(c.text);
    const auto [result, err] = import(c.text);
    EXPECT_EQ(result, 2);
    // The whole error output is compared, so an additional message fails the case. Only the first
    // "m.txt:" is added here; where a case expects a second line, its text carries its own prefix.
    EXPECT_EQ(err, "m.txt:" + c.err + "\n");
    EXPECT_EQ(files(), before);
  }
}

TEST_F(MenuTextTest, AFileOfManyFaultsShowsTheFirstHundredAndCountsTheRest) {
  setFiles(sampleMenus());
  std::string text = "[HMENUE.INI]\n";
  for (int i = 0; i < 250; ++i) text += "Programm\n";
  const auto [result, err] = import(text);
  EXPECT_EQ(result, 2);
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "m.txt:2: expected [FILE] or KEY = VALUE");
  EXPECT_EQ(lines[99], "m.txt:101: expected [FILE] or KEY = VALUE");
  EXPECT_EQ(lines[100], "m.txt: ... and 150 more");
  EXPECT_EQ(files(), sampleMenus());
}

TEST_F(MenuTextTest, NamesFromTheFileAreShownWithTheirControlCharactersEscaped) {
  struct Case {
    std::string text, err;
  } cases[] = {
      {"but\x1b[2Jton = x\n", "1: 'but\\x1B[2Jton' before the first [FILE]"},
      {"[HMENUE\x07.INI]\n", "1: [HMENUE\\x07.INI] is no menu file: HMENUE.INI or UNTER0.INI .. UNTER6.INI"},
      {"[HMENUE.INI]\nbutton = P\nhotkey = P\ntext = x\nrun = p\nr\x7Fn = p\n",
       "6: unknown key 'r\\x7Fn' (button, hotkey, text, kind, run, tail)"},
  };
  for (const Case& c : cases) {
    const auto [result, err] = import(c.text);
    EXPECT_EQ(result, 2);
    // Only the first message matters here. Further ones, such as that for a missing [HMENUE.INI],
    // are cut off before the comparison.
    EXPECT_EQ(err.substr(0, err.find('\n')), "m.txt:" + c.err);
  }
}

// The main menu names the submenu files an import replaces: one that
// cannot be read stops the import before it changes anything.
TEST_F(MenuTextTest, AnImportOverAMainMenuThatCannotBeReadChangesNothing) {
  setFiles(sampleMenus());
  platform::DosFiles& dos = machine().dos().files();
  // The fault is placed by a running count of reads, so it has to be set after the files are in
  // place and directly before the import, whose first counted read it then hits.
  dos.injectFault({dos.reads() + 1, platform::DiskFaultKind::ReadError});
  const auto [result, err] = import("[HMENUE.INI]\nbutton = Prog\nhotkey = P\ntext = x\nrun = p\n");
  EXPECT_EQ(result, 2);
  EXPECT_NE(err.find("m.txt: HMENUE.INI in "), std::string::npos) << err;
  EXPECT_NE(err.find("cannot be read (DOS error 5); nothing was changed"), std::string::npos) << err;
  EXPECT_EQ(files(), sampleMenus());
}

TEST_F(MenuTextTest, AnImportReplacesTheSetAndRemovesTheSubmenuFilesTheOldMainMenuNamed) {
  // Submenus at positions 0 and 2, a program at position 1. The new menu below has its only
  // submenu at position 1, so each of the three positions changes its kind.
  const std::string oldMain = menuFile({{"Eins", "E", "x", 1, ""}, {"Prog", "P", "x", 0, "p\r\n"},
                                        {"Drei", "D", "x", 1, ""}});
  setFiles({{"HMENUE.INI", oldMain}, {"UNTER0.INI", "alt0"}, {"UNTER1.INI", "alt1"}, {"UNTER2.INI", "alt2"},
            {"UNTER5.INI", "alt5"}, {"UNTER0.BAK", "kopie"}, {"NOTIZ.TXT", "notiz"}});
  // Written by an editor that puts a byte order mark first and ends lines with CR LF.
  const auto [result, err] = import(
      "\xEF\xBB\xBF[HMENUE.INI]\r\nbutton = Neu\r\nhotkey = N\r\ntext = x\r\nrun = neu\r\n\r\n"
      "button = Mehr\nhotkey = M\ntext = y\nkind = submenu\n\n"
      "[UNTER1.INI]\nbutton = Tief\nhotkey = T\ntext = z\nrun = tief\ntail = ende\n");
  EXPECT_EQ(result, 0) << err;
  // Position 0 and 2 held submenus of the old main menu and hold none now;
  // position 5 was no position of it; the other files are no menu files.
  EXPECT_EQ(files(), (std::map<std::string, std::string>{
                         {"HMENUE.INI", menuFile({{"Neu", "N", "x", 0, "neu\r\n"}, {"Mehr", "M", "y", 1, ""}})},
                         {"UNTER1.INI", menuFile({{"Tief", "T", "z", 0, "tief\r\nende"}})},
                         {"UNTER5.INI", "alt5"},
                         {"UNTER0.BAK", "kopie"},
                         {"NOTIZ.TXT", "notiz"}}));
}

TEST_F(MenuTextTest, AnImportThatCannotWriteChangesNothing) {
  // Two submenus of one entry each, written before the main menu of three.
  const std::string text =
      "[HMENUE.INI]\nbutton = Eins\nhotkey = E\ntext = x\nkind = submenu\n"
      "button = Zwei\nhotkey = w\ntext = x\nkind = submenu\nbutton = Prog\nhotkey = P\ntext = x\nrun = p\n"
      "[UNTER0.INI]\nbutton = A\nhotkey = A\ntext = a\nrun = a\n"
      "[UNTER1.INI]\nbutton = B\nhotkey = B\ntext = b\nrun = b\n";
  std::map<std::string, std::string> before = sampleMenus();
  // Gives the import an existing file to replace at position 0, so that a partly done import would
  // show as changed bytes and not only as a new file.
  before["UNTER0.INI"] = "alt0";
  // The message names the file that could not be written.
  const std::string message = "m.txt: the menu files in " + path("").parent_path().string() +
                              " could not be written (";

  // A folder the user may not write: the import runs in a child process,
  // which leaves the privileges of the super-user behind first.
  setFiles(before);
  using fs::perms;
  // Write permission is missing for group and others too, because the child may run as a user who
  // is not the owner.
  fs::permissions(path(""), perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                                perms::others_read | perms::others_exec);
  // Giving up the user id cannot be taken back, so it happens in a child. The child reports by
  // exit code alone: 0 for the expected outcome, 1 for another, 99 if the privileges could not be
  // dropped. It leaves through _exit so that the fixture's cleanup and the remaining tests do not
  // run a second time there.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    std::ostringstream err;
    const int result = importMenus(text, "m.txt", err);
    _exit(result == 2 && err.str().starts_with(message + "UNTER0.$$$: DOS error 5)") ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The folder must be writable again before the later cases fill it and the fixture clears up.
  fs::permissions(path(""), perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(files(), before);

  // Each case makes the save fail at a different point, shown by the file named in the message.
  // With the limit of 250 bytes the submenu files of 200 bytes still fit, while the main menu of
  // three records needs 600, so the expected name is HMENUE.$$$.
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    uint16_t error;
    const char* file;
  } cases[] = {
      {"the main menu's temporary name taken by a folder", [this] { fs::create_directory(path("HMENUE.$$$")); },
       [this] { fs::remove(path("HMENUE.$$$")); }, platform::DosFiles::kAccessDenied, "HMENUE.$$$"},
      {"a disk that fills up after 250 bytes", [] { test::FileSizeLimit::set(250); },
       [] { test::FileSizeLimit::lift(); }, 1, "HMENUE.$$$"},
      // A folder in place of a file the save replaces stops it before its record.
      {"a folder where a submenu file goes",
       [this] {
         fs::remove(path("UNTER1.INI"));
         fs::create_directory(path("UNTER1.INI"));
       },
       [this, &before] {
         fs::remove(path("UNTER1.INI"));
         writeHost("UNTER1.INI", before["UNTER1.INI"]);
       },
       platform::DosFiles::kAccessDenied, "UNTER1.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setFiles(before);
    c.arrange();
    const auto [result, err] = import(text);
    // Undone before the directory is compared, so that the obstacle itself does not count as a
    // change. Nothing between arrange and undo may leave the loop early.
    c.undo();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(err, message + c.file + ": DOS error " + std::to_string(c.error) + "); nothing was changed\n");
    EXPECT_EQ(files(), before);
  }
}

TEST_F(MenuTextTest, TheCheckFindsWhatTheSetupEditorRefusesAndNoMore) {
  // Button and hotkey are cut to their fields, but the batch text is copied at full length, so it
  // must fit batchText. The extra text is set to one character so that no entry is reported for an
  // empty text.
  auto entry = [](const std::string& button, const std::string& hotkey, uint16_t kind, const std::string& batch) {
    MenuEntry e;
    std::memcpy(e.buttonText.data(), button.data(), std::min<size_t>(button.size(), 10));
    std::memcpy(e.hotkey.data(), hotkey.data(), std::min<size_t>(hotkey.size(), 2));
    e.extraText[0] = 'x';
    e.kind = kind;
    std::memcpy(e.batchText.data(), batch.data(), batch.size());
    return e;
  };
  MenuTable t;
  // Letters other than a..z are told apart by case, a submenu entry needs
  // no batch text and may keep one, and any byte may be a hotkey.
  t.entries[0] = entry("\x84rger", "\x84", 0, "a");
  // 0x84 and 0x8E are ä and Ä in code page 437. Were they folded like a and A, this entry would be
  // reported for using the hotkey of entry 0.
  t.entries[1] = entry("\x8Eh", "\x8E", 1, "");
  t.entries[2] = entry("Sub", "S", 1, "alt");
  t.entries[3] = entry("\x01", "\x01", 0, "\r");
  t.count = 4;
  EXPECT_TRUE(checkMenuTable(t, true).empty());

  // Ten bytes fit the file but not the editor; eight entries fit the table.
  t.entries[4] = entry("Zehnzeiche", "e", 0, "p");
  t.entries[5] = entry("a", "a", 0, "p");
  t.entries[6] = entry("b", "b", 0, "p");
  t.entries[7] = entry("c", "c", 0, "p");
  // The same table is now checked as a submenu, so entries 1 and 2, accepted before, are wrong by
  // their kind. With the excess count and the long button text of entry 4 that makes four faults:
  // the one about the table first, then the others by entry, counted from 0.
  t.count = 8;
  const std::vector<MenuFault> faults = checkMenuTable(t, false);
  ASSERT_EQ(faults.size(), 4u);
  EXPECT_EQ(faults[0].field, MenuField::Entry);
  EXPECT_EQ(faults[0].reason, "more than 6 entries in a submenu");
  EXPECT_EQ(faults[1].entry, 1);
  EXPECT_EQ(faults[1].field, MenuField::Kind);
  EXPECT_EQ(faults[2].entry, 2);
  EXPECT_EQ(faults[2].field, MenuField::Kind);
  EXPECT_EQ(faults[3].entry, 4);
  EXPECT_EQ(faults[3].field, MenuField::Button);
}

// --- the binary ---

host::test::Finished tarvo(const std::vector<std::string>& args) {
  std::vector<std::string> command{TARVO_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  return host::test::runProgram(command);
}

// The main window's colour indices after a start in `dir`.
std::vector<uint8_t> mainWindow(const host::test::TempDir& dir, const host::test::TempDir& scratch) {
  const std::string png = scratch.path("colours.png");
  // The same name is used for every picture. Without the removal, a run that failed to draw would
  // be judged by the picture of the run before.
  fs::remove(png);
  const auto r = tarvo({"--headless", "--script", scratch.write("s.txt", "wait 2000\ncolours " + png + "\nkey F10\n"),
                        "--dir", dir.root().string()});
  EXPECT_EQ(r.status, 1) << r.err;
  const host::test::Png picture = host::test::readPng(png);
  EXPECT_TRUE(picture.ok && picture.width == 640 && picture.height == 480 && picture.channels() == 1);
  std::vector<uint8_t> window;
  if (!picture.ok) return window;
  // Both ends are included, which gives 561 by 361 pixels. What lies outside this rectangle is not
  // compared.
  for (uint32_t y = 80; y <= 440; ++y)
    for (uint32_t x = 40; x <= 600; ++x) window.push_back(*picture.at(x, y));
  return window;
}

// What cannot be read as a menus text ends the import with 2 and a message
// naming it: never a crash, a wait on a FIFO or a file read whole however big.
TEST(MenuTextRun, AnImportFromWhatIsNoReadableTextSaysSo) {
  host::test::TempDir dir, scratch;
  for (const char* name : {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI", "HMENUE.INI", "UNTER1.INI"})
    fs::copy_file(kSource / "data" / name, dir.root() / name);
  // Nobody opens the other end, so an ordinary open for reading would wait forever. The program
  // has to look at the kind of file first.
  ASSERT_EQ(mkfifo(scratch.path("fifo").c_str(), 0600), 0);
  {
    std::ofstream big(scratch.path("big.txt"), std::ios::binary);
    // 2 << 20 is 2097152, twice the limit of 1048576 even without the heading. The enclosing block
    // closes the stream, so the file is complete before the program starts.
    big << "[HMENUE.INI]\n" << std::string(2 << 20, '#');
  }
  const struct {
    std::string path, reason;
  } cases[] = {
      {scratch.root().string(), ": not a regular file"},
      {scratch.path("missing.txt"), ": cannot open: No such file or directory"},
      {scratch.path("fifo"), ": not a regular file"},
      {scratch.path("big.txt"), ": too large (more than 1048576 bytes)"},
  };
  for (const auto& c : cases) {
    const auto r = tarvo({"--import-menus", c.path, "--dir", dir.root().string()});
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_EQ(r.err, "tarvo: --import-menus " + c.path + c.reason + "\n");
    EXPECT_EQ(sourceFile(dir.root() / "HMENUE.INI"), sourceFile("data/HMENUE.INI"));
  }
}

TEST(MenuTextRun, TheNextStartShowsTheImportedMenus) {
  host::test::TempDir imported, written, scratch;
  for (const auto* dir : {&imported, &written})
    for (const char* name : {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI", "HMENUE.INI", "UNTER1.INI"})
      fs::copy_file(kSource / "data" / name, dir->root() / name);
  // Taken before the import, as the picture that the final one must differ from.
  const std::vector<uint8_t> sample = mainWindow(imported, scratch);

  // Export, change an entry and add one, import.
  const auto exported = tarvo({"--export-menus", "--dir", imported.root().string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string text = exported.out;
  // Has to match the export to the space, including the padding before '='. The check below stops
  // the test if it does not, since the replacement needs a valid position.
  const std::string old = "button = Uhrzeit\nhotkey = U\ntext   = Datum und Uhrzeit\n";
  ASSERT_NE(text.find(old), std::string::npos) << text;
  text.replace(text.find(old), old.size(), "button = Kalender\nhotkey = K\ntext   = Termine und Uhrzeit\n");
  // Inserted before the blank line in front of [UNTER1.INI], so the new entry becomes the last one
  // of the main menu and not part of the submenu.
  text.insert(text.find("\n[UNTER1.INI]"), "\nbutton = Notizen\nhotkey = N\ntext = Ein Blatt für Notizen\nrun = vi\n");
  const auto r = tarvo({"--import-menus", scratch.write("menus.txt", text), "--dir", imported.root().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");

  // The same menus written record by record show the same main window.
  const std::string wait = "printf '\\nZur\x81" "ck zum Men\x81 mit Enter '\r\nread -r _ </dev/tty\r\n";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the program reads it. Some literals are split after an escape because a following
  // letter such as b, c or e would be read as a further hex digit.
  std::ofstream(written.root() / "HMENUE.INI", std::ios::binary)
      << menuFile({{"Dateien", "D", "Dateien im Arbeitsverzeichnis", 0, "ls -l\r\n" + wait},
                   {"System", "S", "Angaben \x81" "ber diesen Rechner", 1, ""},
                   {"Kalender", "K", "Termine und Uhrzeit", 0, "date\r\n" + wait},
                   {"Gr\x94\xE1" "e", "G", "Platz im Arbeitsverzeichnis", 0, "du -sh .\r\n" + wait},
                   {"Notizen", "N", "Ein Blatt f\x81r Notizen", 0, "vi\r\n"}});
  const std::vector<uint8_t> shown = mainWindow(imported, scratch);
  EXPECT_EQ(shown, mainWindow(written, scratch));
  // Equal pictures alone would also result if neither start showed its menu, so the picture must
  // have changed from the sample as well.
  EXPECT_NE(shown, sample);
}

}  // namespace
}  // namespace tarvo::shell
