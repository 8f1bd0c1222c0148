// The files of a new working directory in data/ and their generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/dac.h"
#include "process.h"

namespace tarvo::launcher::test {
namespace {

// The committed files themselves, so nothing here may write below this path; tests that produce
// files do so in a TempDir.
const fs::path kData = fs::path(TARVO_SOURCE_DIR) / "data";

std::string dataFile(const std::string& name) { return readFile(kData / name); }

TEST(DataFiles, PalettesAreTheBiosDefaultDac) {
  // The explicit length keeps zero bytes, at which a plain C string conversion would stop. 767 is
  // one byte short of 256 entries of three.
  const std::string dac(reinterpret_cast<const char*>(platform::kDefaultDac), 767);
  for (const char* name : {"STANDARD.PAL", "NORMAL.PAL", "ANWENDER.PAL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dataFile(name), dac);
  }
}

TEST(DataFiles, SettingsAreFiveMinutesCarpetAndRatiosEightAndSixteen) {
  EXPECT_EQ(dataFile("TARVO.INI"), std::string("\x05\x01\x08\x10", 4));
}

// A text field: 1..limit text bytes, then NUL bytes to the end of the field.
std::string textField(const std::string& record, size_t offset, size_t width, size_t limit) {
  // A field filled to its width has no NUL: find gives npos and the whole field is the text. Where
  // limit is below width, as 8 in 10 for the button, at least two NULs must follow.
  std::string field = record.substr(offset, width);
  std::string text = field.substr(0, field.find('\0'));
  EXPECT_GE(text.size(), 1u);
  EXPECT_LE(text.size(), limit);
  EXPECT_EQ(field.find_first_not_of('\0', text.size()), std::string::npos) << "after " << text;
  return text;
}

// Printable ASCII and the German letters of code page 437; no UTF-8 bytes.
bool germanCp437(const std::string& text, bool lines) {
  // UTF-8 text fails because its lead byte for these letters, 0xC3, is not in the set.
  const std::string umlauts = "\x81\x84\x94\x8E\x99\x9A\xE1";
  return std::all_of(text.begin(), text.end(), [&](char c) {
    // Where char is signed, bytes from 0x80 up are negative and fail the range test, so only the
    // list can admit them.
    return (c >= 0x20 && c < 0x7F) || umlauts.find(c) != std::string::npos ||
           (lines && (c == '\r' || c == '\n'));
  });
}

// Checks the records of one menu file and returns each entry's kind.
std::vector<int> checkMenu(const std::string& name, size_t limit) {
  SCOPED_TRACE(name);
  const std::string file = dataFile(name);
  EXPECT_GT(file.size(), 0u);
  EXPECT_EQ(file.size() % 200, 0u);
  EXPECT_LE(file.size() / 200, limit);
  std::vector<int> kinds;
  // One set per file: a submenu may use a hotkey of the main menu again.
  std::set<char> hotkeys;
  for (size_t at = 0; at + 200 <= file.size(); at += 200) {
    const std::string r = file.substr(at, 200);
    const std::string button = textField(r, 0, 10, 8);
    SCOPED_TRACE(button);
    const char hotkey = r[10];
    EXPECT_EQ(r[11], '\0');
    // The search is case-sensitive: the hotkey must be stored just as the button's text spells it.
    EXPECT_NE(button.find(hotkey), std::string::npos);
    EXPECT_EQ(std::string("HhZz").find(hotkey), std::string::npos);
    // Folded to upper case, so 'e' and 'E' in one menu count as a duplicate, for which insert
    // returns false.
    EXPECT_TRUE(hotkeys.insert(char(std::toupper(static_cast<unsigned char>(hotkey)))).second);
    const std::string extra = textField(r, 12, 30, 30);
    // Low byte first: 01 00 is kind 1, while 00 01 would be 256 and fail.
    const int kind = uint8_t(r[42]) | uint8_t(r[43]) << 8;
    EXPECT_TRUE(kind == 0 || kind == 1);
    kinds.push_back(kind);
    EXPECT_TRUE(germanCp437(button + extra, false));
    // Kind 1 opens a submenu and has no batch. It must skip the checks below, since textField
    // demands at least one text byte.
    if (kind == 1) {
      EXPECT_EQ(r.substr(44).find_first_not_of('\0'), std::string::npos);
      continue;
    }
    const std::string batch = textField(r, 44, 156, 156);
    EXPECT_TRUE(germanCp437(batch, true));
    EXPECT_TRUE(batch.ends_with("\r\n"));
    EXPECT_EQ(std::count(batch.begin(), batch.end(), '\n'), std::count(batch.begin(), batch.end(), '\r'));
    // What the outer loop hands to /bin/sh must parse.
    TempDir dir;
    writeFile(dir.root() / "batch", batch);
    // sh -n parses without running anything, and as the last command of the pipeline it gives the
    // status. The CRs go first, or a keyword such as "done" at a line's end would not be
    // recognised.
    Finished parse = runProgram({"/bin/sh", "-c", "iconv -f CP437 -t UTF-8 batch | tr -d '\\r' | /bin/sh -n"},
                                dir.root());
    EXPECT_EQ(parse.status, 0) << parse.err;
  }
  return kinds;
}

TEST(DataFiles, MenusAreWholeRecordsWithASubmenuFilePerSubmenuEntry) {
  const std::vector<int> kinds = checkMenu("HMENUE.INI", 7);
  EXPECT_NE(std::count(kinds.begin(), kinds.end(), 1), 0);
  for (int p = 0; p <= 6; ++p) {
    const std::string sub = "UNTER" + std::to_string(p) + ".INI";
    // A submenu's file is numbered by its entry's position from 0: kind 1 in the second record
    // requires UNTER1.INI. The comparison below also fails on a file without such an entry.
    const bool isSubmenu = p < int(kinds.size()) && kinds[p] == 1;
    EXPECT_EQ(fs::exists(kData / sub), isSubmenu) << sub;
    if (isSubmenu) {
      const std::vector<int> subKinds = checkMenu(sub, 6);
      // Submenu entries must all be kind 0, so menus nest one level deep.
      EXPECT_EQ(std::count(subKinds.begin(), subKinds.end(), 0), std::ssize(subKinds)) << sub;
    }
  }
}

// Runs a DOS batch file as COMMAND.COM would for the commands HMENUE.BAT
// needs, with TARVO.EXE ending with `codes` in turn; returns what ran.
std::vector<std::string> runDosBatch(const std::string& text, const std::vector<int>& codes) {
  std::vector<std::string> lines;
  // Text after the last CRLF is dropped, so callers must pass a batch that ends with one.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = text.substr(at, end - at);
    for (char& c : line) c = char(std::toupper(static_cast<unsigned char>(c)));
    lines.push_back(line);
  }
  std::vector<std::string> ran;
  auto label = [&](const std::string& name) {
    return size_t(std::find(lines.begin(), lines.end(), ":" + name) - lines.begin());
  };
  int errorlevel = 0;
  size_t started = 0;
  // The limit of 50 ends a batch that keeps looping through commands.
  for (size_t pc = 0; pc < lines.size() && ran.size() < 50; ++pc) {
    const std::string& l = lines[pc];
    std::string target;
    if (l.empty() || l[0] == ':' || l.starts_with("REM") || l == "@ECHO OFF") continue;
    if (l == "TARVO.EXE") {
      ran.push_back(l);
      // The start is recorded before the codes run out, so a batch that wrongly restarts after its
      // last code shows one TARVO.EXE too many.
      if (started == codes.size()) break;
      errorlevel = codes[started++];
      continue;
    }
    if (l.starts_with("IF ERRORLEVEL ")) {
      size_t gotoAt = l.find(" GOTO ");
      // True for any code at or above the number, as in DOS. In "IF ERRORLEVEL 1 GOTO X" the
      // number starts at 14 and gotoAt is 15.
      if (gotoAt != std::string::npos && errorlevel >= std::stoi(l.substr(14, gotoAt - 14)))
        target = l.substr(gotoAt + 6);
    } else if (l.starts_with("GOTO ")) {
      target = l.substr(5);
    } else {
      ran.push_back(l);
    }
    if (!target.empty()) {
      // The loop's ++pc then steps past the label line. For an unknown label pc is already
      // lines.size(), so the run ends with the note as its last entry.
      pc = label(target);
      if (pc == lines.size()) ran.push_back("no label " + target);
    }
  }
  return ran;
}

TEST(DataFiles, DosOuterBatchFollowsTheExitCodes) {
  const std::string bat = dataFile("HMENUE.BAT");
  ASSERT_TRUE(bat.ends_with("\r\n"));
  EXPECT_EQ(std::count(bat.begin(), bat.end(), '\n'), std::count(bat.begin(), bat.end(), '\r'));
  using Ran = std::vector<std::string>;
  const std::string tarvo = "TARVO.EXE", call = "CALL HMTMP.BAT";
  EXPECT_EQ(runDosBatch(bat, {1}), Ran{tarvo});
  EXPECT_EQ(runDosBatch(bat, {4}), Ran{tarvo});
  // Each 0 runs the hand-off and starts again; the 1 ends the batch. The parentheses keep the
  // commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(runDosBatch(bat, {0, 0, 1}), (Ran{tarvo, call, tarvo, call, tarvo}));
}

// The English sample: a menu set the import takes whole, shaped as the
// German one (the same entries, the submenu in the same place).
TEST(DataFiles, TheEnglishSampleMenusImportLikeTheGermanOnes) {
  TempDir work;
  // The import works on a full copy of the German set, so the committed files stay untouched.
  for (const auto& e : fs::directory_iterator(kData)) fs::copy_file(e.path(), work.root() / e.path().filename());
  Finished f = runProgram({TARVO_BINARY, "--import-menus", TARVO_SOURCE_DIR "/tools/data/menus-en.txt", "--dir",
                           work.root().string()},
                          work.root());
  ASSERT_EQ(f.status, 0) << f.err;
  for (const char* name : {"HMENUE.INI", "UNTER1.INI"}) {
    const std::string english = readFile(work.root() / name), german = readFile(kData / name);
    EXPECT_EQ(english.size(), german.size()) << name;
    for (size_t r = 0; r + 200 <= german.size() && r + 200 <= english.size(); r += 200)
      EXPECT_EQ(english[r + 42], german[r + 42]) << name << " record " << r / 200 << ": its kind";
    // Without this, an import that wrote nothing would pass: the copied German files match in size
    // and kinds.
    EXPECT_NE(english, german) << name;
  }
}

TEST(DataFiles, GeneratorReproducesThemByteForByte) {
  TempDir out;
  Finished f = runProgram({TARVO_SOURCE_DIR "/tools/gendata.py", out.root().string()}, out.root(),
                          {"TARVO=" TARVO_BINARY});
  ASSERT_EQ(f.status, 0) << f.err;
  std::map<std::string, std::string> made, committed;
  for (const auto& e : fs::directory_iterator(out.root())) made[e.path().filename()] = readFile(e.path());
  for (const auto& e : fs::directory_iterator(kData)) committed[e.path().filename()] = readFile(e.path());
  // Comparing maps of name to content also catches a file that is missing or extra on either side.
  EXPECT_EQ(made, committed);
}

}  // namespace
}  // namespace tarvo::launcher::test
