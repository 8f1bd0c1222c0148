/*
 * Feeds script text to parseScript and files to loadScript, and checks the parsed lines or the
 * error message. parse() and failure() wrap the two outcomes, so a test states just the text and
 * what it expects. Most tests pass their own small key table, testKeys, which keeps the parser's
 * rules apart from the real key names; the last test leaves it out to use the built-in names.
 */
#include "host/script.h"
#include "platform/scancodes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testfiles.h"

namespace tarvo::host {
namespace {

using platform::ScanKey;
using Kind = ScriptLine::Kind;

// A few keys, so that the parser's own rules are tested whatever the key
// table holds.
std::optional<ScanKey> testKeys(std::string_view name) {
  std::string folded;
  // Adding 32 turns an ASCII capital into its small letter, F (70) into f (102), so that "F2" and
  // "Del" in the scripts are found whatever their case.
  for (char c : name) folded += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (folded == "a") return ScanKey{0x1E, false};
  if (folded == "enter") return ScanKey{0x1C, false};
  if (folded == "f2") return ScanKey{0x3C, false};
  if (folded == "del") return ScanKey{0x53, true};
  if (folded == "ctrl") return ScanKey{0x1D, false};
  if (folded == "shift") return ScanKey{0x2A, false};
  if (folded == "alt") return ScanKey{0x38, false};
  return std::nullopt;
}

Script parse(const std::string& text) {
  Script s;
  std::string error;
  // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
  // void. After a failure the script is still returned, perhaps without the lines the caller
  // expects.
  EXPECT_TRUE(parseScript(text, "t.txt", s, error, testKeys)) << error;
  return s;
}

std::string failure(const std::string& text) {
  Script s;
  std::string error;
  // One of the texts is over 100000 bytes long, so the message shows just its beginning.
  EXPECT_FALSE(parseScript(text, "t.txt", s, error, testKeys)) << text.substr(0, 60);
  return error;
}

TEST(Script, ParsesEveryCommand) {
  Script s = parse(
      "\xEF\xBB\xBF# a comment\n"
      "\n"
      "key a\n"
      "key Ctrl+Alt+Del   # with a comment\r\n"
      "key shift+F2\n"
      "type H\xC3\xA4llo # not a comment\n"
      "\tclick\t639 479\n"
      "press 0 0\n"
      "release\n"
      "move -5 32767\n"
      "wait 0\n"
      "wait 250\n"
      "broadcast Server f\xC3\xA4llt aus\n"
      "screenshot shots/a b.png\n"
      "colours c#1.png # comment\n"
      "   # indented comment");
  // Comments and blank lines leave no entry: 13 commands remain of the 16 lines.
  ASSERT_EQ(s.lines.size(), 13u);
  const auto& l = s.lines;
  EXPECT_EQ(l[0].kind, Kind::Key);
  // The line number is that of the text, not the index of the entry; a comment and an empty line
  // come before this one.
  EXPECT_EQ(l[0].line, 3);
  EXPECT_EQ(l[0].keys, (std::vector<ScanKey>{{0x1E, false}}));
  // Keys are kept in the order written, modifiers first. The true in the last one marks an
  // extended key.
  EXPECT_EQ(l[1].keys, (std::vector<ScanKey>{{0x1D, false}, {0x38, false}, {0x53, true}}));
  EXPECT_EQ(l[2].keys, (std::vector<ScanKey>{{0x2A, false}, {0x3C, false}}));
  EXPECT_EQ(l[3].kind, Kind::Type);
  // In typed text a # is an ordinary character and does not start a comment. The text is stored in
  // code page 437, so the two UTF-8 bytes of ä become the single byte 0x84.
  EXPECT_EQ(l[3].text, "H\x84llo # not a comment");
  EXPECT_EQ(l[4].kind, Kind::Click);
  EXPECT_EQ(l[4].x, 639);
  EXPECT_EQ(l[4].y, 479);
  EXPECT_EQ(l[5].kind, Kind::Press);
  EXPECT_EQ(l[6].kind, Kind::Release);
  EXPECT_EQ(l[7].kind, Kind::Move);
  EXPECT_EQ(l[7].x, -5);
  EXPECT_EQ(l[7].y, 32767);
  EXPECT_EQ(l[8].ms, 0u);
  EXPECT_EQ(l[9].ms, 250u);
  EXPECT_EQ(l[10].kind, Kind::Broadcast);
  EXPECT_EQ(l[10].text, "Server f\x84llt aus");
  EXPECT_EQ(l[11].kind, Kind::Screenshot);
  EXPECT_EQ(l[11].text, "shots/a b.png");
  EXPECT_EQ(l[12].kind, Kind::Colours);
  // For a file name a # inside a word belongs to the name, while one after a blank starts a
  // comment.
  EXPECT_EQ(l[12].text, "c#1.png");
  EXPECT_EQ(l[12].line, 15);

  // The longest line allowed is accepted.
  EXPECT_EQ(parse("type " + std::string(kMaxScriptLineBytes - 5, 'x')).lines.at(0).text.size(),
            kMaxScriptLineBytes - 5);
}

TEST(Script, RefusesBadLinesNamingFileAndLine) {
  struct Case {
    // Holds a std::string so that a row can contain a NUL with an explicit length, or be built to
    // a great length.
    std::string line;
    const char* reason;
  };
  const Case cases[] = {
      {"jump 1", "unknown command 'jump'"},
      {"Key a", "unknown command 'Key'"},
      {"key", "missing argument"},
      {"key a Enter", "extra argument"},
      {"key Banana", "unknown key 'Banana'"},
      {"key Ctrl+", "unknown key 'Ctrl+'"},
      {"key Hyper+a", "unknown modifier 'Hyper'"},
      {"key Ctrl+ctrl+a", "Ctrl+ given twice"},
      {"click 640 0", "X must be from 0 to 639, not 640"},
      {"click 0 480", "Y must be from 0 to 479, not 480"},
      {"press -1 0", "X must be a whole number, not '-1'"},
      {"click 1", "missing argument"},
      {"click 1 2 3", "extra argument"},
      {"click x 2", "X must be a whole number, not 'x'"},
      {"click +1 2", "X must be a whole number"},
      {"move 1.5 0", "DX must be a whole number"},
      {"move 0 -40000", "DY must be from -32767 to 32767"},
      {"wait", "missing argument"},
      {"wait -1", "MS must be a whole number"},
      {"wait 99999999999999999999", "MS must be from 0 to 1800000"},
      {"wait 86400000", "MS must be from 0 to 1800000"},
      // Several lines that together cross the limit: the one that crosses it.
      {"wait 1800000", "the script runs longer than 30 minutes of virtual time"},
      {"release now", "extra argument"},
      {"type", "type needs TEXT"},
      {"type a\tb", "tab in type text"},
      {"type \xE2\x82\xAC", "U+20AC is not in code page 437"},
      {"broadcast", "broadcast needs TEXT"},
      {"screenshot", "screenshot needs FILE"},
      {"colours   # nothing", "colours needs FILE"},
      {"type " + std::string(100000, 'a'), "line longer than 4096 bytes"},
      {std::string("wait 1\0", 7), "NUL byte"},
      {"wait 1\x01", "control character U+0001"},
      {"type \x1B[0m", "control character U+001B"},
      {"type a\rb", "control character U+000D"},
      {"type \xC2\x85", "control character U+0085"},
      {"type \xC3", "invalid UTF-8 at byte 6"},
      {"type \xC0\xAF", "invalid UTF-8"},
      {"type \xED\xA0\x80", "invalid UTF-8"},
      {"type \xF4\x90\x80\x80", "invalid UTF-8"},
      {"\xFF\xFE" "k\0e\0y\0", "invalid UTF-8 at byte 1"},
  };
  for (const auto& c : cases) {
    // The bad line is line 3, after a comment and a good line.
    const std::string error = failure("# start\nwait 5\n" + c.line + "\nkey a\n");
    EXPECT_EQ(error.rfind("t.txt:3: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << "'" << error << "' for " << c.line.substr(0, 40);
  }
}

TEST(Script, BoundsItsPictures) {
  std::string text;
  // Alternates the two commands, 100 of each, because they share one limit of 200; separate
  // counters would let the 201st line through.
  for (int i = 0; i < 200; ++i) text += i % 2 ? "screenshot a.png\n" : "colours b.png\n";
  EXPECT_EQ(parse(text).lines.size(), 200u);
  EXPECT_EQ(failure(text + "screenshot c.png\n"), "t.txt:201: more than 200 screenshot and colours lines");
}

TEST(Script, LoadsOnlyBoundedRegularFiles) {
  test::TempDir dir;
  Script s;
  std::string error;
  ASSERT_TRUE(loadScript(dir.write("ok.txt", "wait 5\n"), s, error, testKeys)) << error;
  EXPECT_EQ(s.lines.size(), 1u);
  // The script keeps the path it was loaded from as its name.
  EXPECT_EQ(s.name, dir.path("ok.txt"));

  EXPECT_FALSE(loadScript(dir.path("missing.txt"), s, error, testKeys));
  EXPECT_NE(error.find("missing.txt: cannot open the script"), std::string::npos) << error;

  EXPECT_FALSE(loadScript(dir.root().string(), s, error, testKeys));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  // A FIFO nobody writes to must not hang the start.
  const std::string fifo = dir.path("fifo");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so the loader
  // has to find out what kind of file it has without waiting.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(loadScript(fifo, s, error, testKeys));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  const std::string big = dir.write("big.txt", "");
  // Makes the file one byte too large without writing 16 MiB. The added bytes read as NULs, which
  // the parser refuses too, so the expected message shows that size is checked before content.
  std::filesystem::resize_file(big, kMaxScriptBytes + 1);
  EXPECT_FALSE(loadScript(big, s, error, testKeys));
  EXPECT_NE(error.find("larger than 16 MiB"), std::string::npos) << error;

  EXPECT_FALSE(loadScript(dir.write("bad.txt", "wait 1\nwait 2\n\nwait x\n"), s, error, testKeys));
  EXPECT_EQ(error, dir.path("bad.txt") + ":4: MS must be a whole number, not 'x'");
}

TEST(Script, UsesThePcKeyNames) {
  Script s;
  std::string error;
  // The key lookup is left out here, so the default one is used. Of the keys named, PgDn alone is
  // an extended key.
  ASSERT_TRUE(parseScript("key Ctrl+Shift+Alt+F10\nkey PgDn\nkey z\n", "k", s, error)) << error;
  EXPECT_EQ(s.lines[0].keys,
            (std::vector<ScanKey>{{0x1D, false}, {0x2A, false}, {0x38, false}, {0x44, false}}));
  EXPECT_EQ(s.lines[1].keys, (std::vector<ScanKey>{{0x51, true}}));
  EXPECT_EQ(s.lines[2].keys, (std::vector<ScanKey>{{0x2C, false}}));
}

}  // namespace
}  // namespace tarvo::host
