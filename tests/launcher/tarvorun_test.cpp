// tarvo-run: the command runs as in the user's terminal, and the screen it
// leaves is written as 80 x 25 bytes of code page 437.
#include <gtest/gtest.h>

#include <map>

#include "process.h"
#include "terminal.h"

namespace tarvo::launcher::test {
namespace {

// The whole picture: the rows given, every other row blank.
std::string pictureOf(const std::map<int, std::string>& rows) {
  // 25 rows of 80 columns make 2000 bytes, with no line ends between the rows.
  std::string picture(2000, ' ');
  // Row 23 starts at byte 1840. As many blanks are replaced as the text has bytes, so the size
  // stays 2000; a text over 80 bytes would spill into the next row.
  for (const auto& [r, text] : rows) picture.replace(size_t(r) * 80, text.size(), text);
  return picture;
}

// Number n lands in row firstRow + n - from: numberRows(0, 17, 40) puts "17" in row 0 and "40" in
// row 23.
std::map<int, std::string> numberRows(int firstRow, int from, int to) {
  std::map<int, std::string> rows;
  for (int n = from; n <= to; ++n) rows[firstRow + n - from] = std::to_string(n);
  return rows;
}

TEST(TarvoRunInATerminal, KeepsTheRowsUpToTheCursorAsCodePage437) {
  struct Case {
    const char* what;
    int rows, columns;
    std::string script;
    std::map<int, std::string> picture;
    int status = 0;
  };
  // %.0s takes an argument and prints none of it, so printf repeats its format once for each of
  // the 99 numbers and writes 99 times A.
  const std::string a99 = "printf 'A%.0s' $(seq 1 99); echo B";
  const Case cases[] = {
      {"plain lines", 25, 80, "echo eins; echo zwei", {{22, "eins"}, {23, "zwei"}}},
      {"more lines than the picture", 25, 80, "seq 1 40", numberRows(0, 17, 40)},
      {"the cursor's row and 24 above on a taller screen", 40, 100, "seq 1 30", numberRows(0, 7, 30)},
      {"a long line on a wide screen: its first 80 columns", 30, 120, a99, {{23, std::string(80, 'A')}}},
      {"a long line wrapped", 25, 80, a99, {{22, std::string(80, 'A')}, {23, std::string(19, 'A') + "B"}}},
      {"colours and cursor movement", 25, 80,
       "printf '\\033[1;31mrot\\033[0m blau\\n'; printf 'abc\\033[2Dx\\n'; printf '\\033[10;5HHier'",
       {{15, "rot blau"}, {16, "axc"}, {24, "    Hier"}}},
      {"a cleared screen", 25, 80, "seq 1 50; printf '\\033[H\\033[2J'; echo oben", {{23, "oben"}}},
      {"a full-screen program on the alternate screen", 25, 80,
       "echo vorher; printf '\\033[?1049h\\033[H\\033[2Jvoll\\n'; printf '\\033[?1049l'", {{23, "vorher"}}},
      {"umlauts; what the code page lacks, wide or not", 25, 80,
       "printf 'Gr\xC3\xBC\xC3\x9F" "e \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x84\xC3\x96\xC3\x9C \xE2\x82\xAC \xE6\x97\xA5!\\n'",
       {{23, "Gr\x81\xE1" "e \x84\x94\x81 \x8E\x99\x9A ? ? !"}}},
      {"a failing command keeps its status", 25, 80, "echo kaputt; exit 3", {{23, "kaputt"}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Terminal t(c.rows, c.columns, dir.root(), c.script);
    // The picture is read only after the process has ended, and its exit status must be the
    // command's own.
    EXPECT_EQ(t.finish(), c.status);
    const std::string picture = readFile(dir.root() / "LAST.TXT");
    // An ASSERT, because pictureRow cuts rows out by offset and substr throws when the offset lies
    // beyond a short or missing file.
    ASSERT_EQ(picture.size(), 2000u);
    // Comparing row by row names the row that differs; both sides lose their trailing blanks, and
    // the size check above covers the full width.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(pictureRow(picture, r), pictureRow(pictureOf(c.picture), r)) << "row " << r;
  }
}

TEST(TarvoRunInATerminal, OutputReachesTheTerminalUnchanged) {
  TempDir dir;
  Terminal t(25, 80, dir.root(), "printf '\\033[31mrot\\033[0m\\n\\033[2J'");
  EXPECT_EQ(t.finish(), 0);
  // The terminal's output processing makes \r\n of the script's \n. This must happen once on the
  // whole way, and the colour and clear sequences must come through as written, although the
  // picture interprets them.
  EXPECT_EQ(t.shown(), "\033[31mrot\033[0m\r\n\033[2J");
}

TEST(TarvoRunInATerminal, CtrlCReachesTheCommandAndTheModesComeBack) {
  TempDir dir;
  const tcflag_t cooked = ICANON | ECHO | ISIG;
  Terminal t(25, 80, dir.root(), "echo bereit; sleep 20; echo nie");
  ASSERT_EQ(t.localModes() & cooked, cooked);
  // Seeing the script's first output proves that the command runs, so the raw modes must be in
  // place by the next check.
  ASSERT_TRUE(t.waitFor("bereit"));
  EXPECT_EQ(t.localModes() & cooked, 0u) << "raw while the command runs";
  // Again as a user would, should the shell have been between two commands.
  int status = -2;
  // finish(200) gives -2 while tarvo-run still runs, which asks for another key press. Fifty tries
  // of 200 ms take about 10 s, less than the script's sleep of 20, so a Ctrl-C without effect ends
  // as -2 and not as a normal end of the script.
  for (int i = 0; i < 50 && status == -2; ++i) {
    // With ISIG off the user's terminal makes no signal of this byte. It has to travel on to the
    // command as a key and become SIGINT there.
    t.type("\x03");
    status = t.finish(200);
  }
  // A shell's way of reporting a death by signal: 128 + 2 = 130.
  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(t.shown().find("nie"), std::string::npos);
  EXPECT_EQ(t.localModes() & cooked, cooked);
  EXPECT_EQ(pictureRow(readFile(dir.root() / "LAST.TXT"), 23), "bereit");
}

TEST(TarvoRunInATerminal, KeysAndWindowSizeReachTheCommand) {
  TempDir dir;
  Terminal t(30, 100, dir.root(), "stty size; while read -r line; do echo \"got $line\"; stty size; done");
  // stty size prints rows before columns, in the order the Terminal constructor takes them.
  ASSERT_TRUE(t.waitFor("30 100"));
  // The Enter key sends \r; the command's own terminal has to turn it into the newline that read
  // waits for.
  t.type("hallo\r");
  ASSERT_TRUE(t.waitFor("got hallo"));
  t.resize(40, 90);
  // The size change travels by signal; ask again until the command sees it.
  bool seen = false;
  // Each empty line makes the script print the size once more. A hundred rounds of 100 ms allow
  // about 10 s, and waitFor searches only behind its last match, so the earlier "30 100" output
  // does not count.
  for (int i = 0; i < 100 && !seen; ++i) {
    t.type("\r");
    seen = t.waitFor("40 90", 100);
  }
  EXPECT_TRUE(seen) << t.shown();
  t.type("\x04");  // end of input ends the loop
  EXPECT_EQ(t.finish(), 0);
}

Finished runWithoutTerminal(const fs::path& dir, const std::vector<std::string>& command,
                            const std::string& screen = "LAST.TXT") {
  // The "--" ends tarvo-run's own options, so that a command's arguments such as -c are not taken
  // for them.
  std::vector<std::string> argv{TARVO_RUN_BINARY, "--screen", screen, "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return runProgram(argv, dir);
}

TEST(TarvoRunWithoutTerminal, PassesTheOutputOnAndKeepsAnEightyByTwentyFiveScreen) {
  TempDir dir;
  Finished f = runWithoutTerminal(
      dir.root(), {"/bin/sh", "-c",
                   "echo eins; seq 2 30; printf 'A%.0s' $(seq 1 99); echo B; printf 'Gr\xC3\xBC\xC3\x9F" "e\\n'; exit 5"});
  EXPECT_EQ(f.status, 5);
  // Through a pipe no terminal processing takes place: lines end in a bare \n and the long line is
  // not wrapped.
  std::string out = "eins\n";
  for (int n = 2; n <= 30; ++n) out += std::to_string(n) + "\n";
  out += std::string(99, 'A') + "B\nGr\xC3\xBC\xC3\x9F" "e\n";
  EXPECT_EQ(f.out, out);

  // The output fills 33 screen rows: 30 short lines, two for the wrapped 100 characters and one
  // for the last word. With the cursor's empty row that is 34, so the first nine scroll off and
  // "10" becomes row 0.
  auto rows = numberRows(0, 10, 30);
  rows[21] = std::string(80, 'A');
  rows[22] = std::string(19, 'A') + "B";
  rows[23] = "Gr\x81\xE1" "e";
  EXPECT_EQ(readFile(dir.root() / "LAST.TXT"), pictureOf(rows));
}

TEST(TarvoRunWithoutTerminal, StandardErrorGoesOnAndOntoTheScreen) {
  TempDir dir;
  Finished f = runWithoutTerminal(dir.root(), {"/bin/sh", "-c", "echo eins; echo fehler >&2"});
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.out, "eins\n");
  EXPECT_EQ(f.err, "fehler\n");
  // The two pipes are read as their bytes arrive; either may come first.
  const std::string picture = readFile(dir.root() / "LAST.TXT");
  const std::string both = pictureRow(picture, 22) + "|" + pictureRow(picture, 23);
  EXPECT_TRUE(both == "eins|fehler" || both == "fehler|eins") << both;
}

TEST(TarvoRunWithoutTerminal, FailuresAreReported) {
  TempDir dir;
  Finished missing = runWithoutTerminal(dir.root(), {"/no/such/program"});
  // 127 is the status shells use for a command that was not found.
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.err.find("/no/such/program"), std::string::npos) << missing.err;

  // A screen that cannot be written leaves the command's status as it was.
  Finished unwritable = runWithoutTerminal(dir.root(), {"/bin/sh", "-c", "exit 4"}, "no/such/dir/LAST.TXT");
  EXPECT_EQ(unwritable.status, 4);
  EXPECT_NE(unwritable.err.find("cannot write no/such/dir/LAST.TXT"), std::string::npos) << unwritable.err;

  // Without "--" and a command there is nothing to run; this ends as a usage error with a status
  // of its own.
  Finished usage = runProgram({TARVO_RUN_BINARY, "--screen", "x"}, dir.root());
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("no command given"), std::string::npos) << usage.err;
}

}  // namespace
}  // namespace tarvo::launcher::test
