// tarvo-run: the command runs as in the user's terminal, and the screen it
// leaves is written as 80 x 25 bytes of code page 437.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "background.h"
#include "process.h"
#include "terminal.h"

namespace tarvo::launcher::test {
namespace {

// The whole picture: the rows given, every other row blank.
std::string pictureOf(const std::map<int, std::string>& rows) {
  // Replacing exactly as many bytes as are put in keeps the size at 2000. "zwei" in row 23 lands
  // at byte 1840; a text of more than 80 bytes would run on into the next row.
  std::string picture(2000, ' ');
  for (const auto& [r, text] : rows) picture.replace(size_t(r) * 80, text.size(), text);
  return picture;
}

// Both ends are included: numberRows(0, 17, 40) puts "17" in row 0 and "40" in row 23.
std::map<int, std::string> numberRows(int firstRow, int from, int to) {
  std::map<int, std::string> rows;
  for (int n = from; n <= to; ++n) rows[firstRow + n - from] = std::to_string(n);
  return rows;
}

TEST(TarvoRunInATerminal, KeepsTheRowsUpToTheCursorAsCodePage437) {
  // The cursor's row becomes row 24 of the picture. Output that ends with a newline leaves the
  // cursor on the blank row below it, which is why the last line of text is mostly expected in row
  // 23.
  struct Case {
    const char* what;
    int rows, columns;
    std::string script;
    std::map<int, std::string> picture;
    int status = 0;
  };
  // printf repeats its format for each argument and `%.0s` prints nothing of it, which gives 99
  // times A. With the B the line has 100 characters: 80 and 20 when wrapped at column 80.
  const std::string a99 = "printf 'A%.0s' $(seq 1 99); echo B";
  // After `seq 1 30` on 40 rows the cursor is on the 31st row, so the 24 rows above it hold 7 to
  // 30. In the colour case the cursor ends on the 10th row, which becomes row 24; the first row of
  // the screen, "rot blau", therefore moves to 24 - 9 = 15.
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
    // A new folder for each case, so that a LAST.TXT from the case before cannot pass for this
    // one's.
    TempDir dir;
    Terminal t(c.rows, c.columns, dir.root(), c.script);
    EXPECT_EQ(t.finish(), c.status);
    const std::string picture = readFile(dir.root() / "LAST.TXT");
    // Fatal, because the rows are cut out of the picture by position. Comparing row by row lets a
    // failure name the row.
    ASSERT_EQ(picture.size(), 2000u);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(pictureRow(picture, r), pictureRow(pictureOf(c.picture), r)) << "row " << r;
  }
}

TEST(TarvoRunInATerminal, OutputReachesTheTerminalUnchanged) {
  TempDir dir;
  Terminal t(25, 80, dir.root(), "printf '\\033[31mrot\\033[0m\\n\\033[2J'");
  EXPECT_EQ(t.finish(), 0);
  // The carriage return comes from the terminal's usual output processing, not from the command.
  // Equality, not a search, shows that tarvo-run adds no sequences of its own before or after.
  EXPECT_EQ(t.shown(), "\033[31mrot\033[0m\r\n\033[2J");
}

TEST(TarvoRunInATerminal, CtrlCReachesTheCommandAndTheModesComeBack) {
  TempDir dir;
  // Line editing, echo and signals from keys: the flags that raw mode clears and that must be back
  // at the end.
  const tcflag_t cooked = ICANON | ECHO | ISIG;
  Terminal t(25, 80, dir.root(), "echo bereit; sleep 20; echo nie");
  ASSERT_EQ(t.localModes() & cooked, cooked);
  ASSERT_TRUE(t.waitFor("bereit"));
  // With ISIG off, Ctrl+C raises no signal at the outer terminal. It arrives as the byte 3, which
  // has to be passed on to the command's terminal.
  EXPECT_EQ(t.localModes() & cooked, 0u) << "raw while the command runs";
  // Again as a user would, should the shell have been between two commands.
  int status = -2;
  // The loop takes -2 as "still running". It makes up to 50 attempts of 200 ms, about 10 seconds,
  // well short of the command's sleep.
  for (int i = 0; i < 50 && status == -2; ++i) {
    t.type("\x03");
    status = t.finish(200);
  }
  // 130, as a shell reports a command ended by SIGINT. Had the interrupt hit `sleep` alone, the
  // shell would have gone on to print "nie".
  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(t.shown().find("nie"), std::string::npos);
  EXPECT_EQ(t.localModes() & cooked, cooked);
  EXPECT_EQ(pictureRow(readFile(dir.root() / "LAST.TXT"), 23), "bereit");
}

TEST(TarvoRunInATerminal, KeysAndWindowSizeReachTheCommand) {
  TempDir dir;
  // `stty size` asks the terminal on its standard input, so the answer is the size the command
  // sees, rows first.
  Terminal t(30, 100, dir.root(), "stty size; while read -r line; do echo \"got $line\"; stty size; done");
  ASSERT_TRUE(t.waitFor("30 100"));
  t.type("hallo\r");
  ASSERT_TRUE(t.waitFor("got hallo"));
  t.resize(40, 90);
  // The size change travels by signal; ask again until the command sees it.
  bool seen = false;
  // Each Enter sends an empty line, which makes the loop in the command run `stty size` once more.
  for (int i = 0; i < 100 && !seen; ++i) {
    t.type("\r");
    seen = t.waitFor("40 90", 100);
  }
  EXPECT_TRUE(seen) << t.shown();
  t.type("\x04");  // end of input ends the loop
  EXPECT_EQ(t.finish(), 0);
}

// The command gets pipes in place of a terminal. `--` separates tarvo-run's own options from those
// of the command, and a relative `screen` is meant from `dir`, the working directory.
Finished runWithoutTerminal(const fs::path& dir, const std::vector<std::string>& command,
                            const std::string& screen = "LAST.TXT") {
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
  std::string out = "eins\n";
  for (int n = 2; n <= 30; ++n) out += std::to_string(n) + "\n";
  out += std::string(99, 'A') + "B\nGr\xC3\xBC\xC3\x9F" "e\n";
  // The bytes pass as they came, with bare newlines and in UTF-8; the conversion to code page 437
  // concerns the picture alone.
  EXPECT_EQ(f.out, out);

  // The output fills 33 rows, 30 for the numbers, two for the wrapped line and one for the last,
  // and the cursor stands on a 34th. The top nine, "eins" to 9, are gone, so 10 is in row 0, 30 in
  // row 20, and the wrapped line takes rows 21 and 22.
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
  // The status a shell gives for a command it cannot find.
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.err.find("/no/such/program"), std::string::npos) << missing.err;

  // A screen that cannot be written leaves the command's status as it was.
  Finished unwritable = runWithoutTerminal(dir.root(), {"/bin/sh", "-c", "exit 4"}, "no/such/dir/LAST.TXT");
  EXPECT_EQ(unwritable.status, 4);
  EXPECT_NE(unwritable.err.find("cannot write no/such/dir/LAST.TXT"), std::string::npos) << unwritable.err;

  // Neither `--` nor a command follows the options, which is an error of usage with a status of
  // its own.
  Finished usage = runProgram({TARVO_RUN_BINARY, "--screen", "x"}, dir.root());
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("no command given"), std::string::npos) << usage.err;
}

const tcflag_t kCooked = ICANON | ECHO | ISIG;

// Every byte of a picture shows as a character: none is a control.
bool printable(const std::string& picture) {
  // As `unsigned char`, because the umlauts of code page 437 lie above 0x7F; where plain char is
  // signed they would be negative and count as controls.
  for (unsigned char c : picture)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Unlike a comparison with `pictureOf`, this leaves the rows not given unchecked except for
// control bytes. The ASSERT returns from this helper only; the calling test goes on.
void expectRows(const std::string& picture, const std::map<int, std::string>& rows) {
  ASSERT_EQ(picture.size(), 2000u);
  EXPECT_TRUE(printable(picture));
  for (const auto& [r, text] : rows) EXPECT_EQ(pictureRow(picture, r), text) << "row " << r;
}

std::vector<std::string> tarvoRun(const std::string& script, const std::string& screen = "LAST.TXT") {
  return {TARVO_RUN_BINARY, "--screen", screen, "--", "/bin/sh", "-c", script};
}

// Output that the terminal emulator once crashed on or looped on for ever.
struct Hostile {
  const char* what;
  std::string bytes;                  // what the command prints before "danach"
  std::map<int, std::string> rows;    // rows of the picture known for certain
};
// REP repeats the last character: "x" and then a count of 4 make "xxxxx". With no character before
// it there is nothing to repeat, and "danach" has to stand alone in its row.
const Hostile kHostile[] = {
    {"a true-colour SGR of 19 parameters",
     "\033[0;1;3;4;38;2;255;0;0;48;2;0;0;255;58;2;1;2;3mcolour\033[0m\n", {{22, "colour"}, {23, "danach"}}},
    {"a C1 control as UTF-8 in insert mode", "\033[4h\033R\302\033[\233\2339\n", {{23, "danach"}}},
    {"REP before any character", "\033[b", {{23, "danach"}}},
    {"REP with a count before any character", "\033[5b", {{23, "danach"}}},
    {"REP after a character", "x\033[4b\n", {{22, "xxxxx"}, {23, "danach"}}},
};

// The bytes as printf prints them from `bytes` written for a C++ literal.
std::string octalPrintf(const std::string& bytes) {
  std::string script = "printf '";
  for (unsigned char c : bytes) {
    // Writing each byte in octal leaves nothing for the shell or printf to interpret, be it a
    // quote, a backslash or a percent sign. Three digits, as in \012 for a newline, keep a digit
    // that follows from being read as part of the number.
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    script += octal;
  }
  // The status 3 is unlike a plain success or a common failure, so it shows that the command ran
  // to its end.
  return script + "'; echo danach; exit 3";
}

TEST(TarvoRunSurvivesItsOutput, InATerminal) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    TempDir dir;
    Terminal t(25, 80, dir.root(), octalPrintf(h.bytes));
    // The time limit turns an endless loop in the emulator into a failed test.
    EXPECT_EQ(t.finish(20000), 3);
    EXPECT_EQ(t.localModes() & kCooked, kCooked);
    std::string shown = h.bytes;
    // The terminal shows each newline as "\r\n". After the insertion the newline is at `at` + 1,
    // so the search goes on at `at` + 2; from an earlier place it would find the same newline
    // again and not end.
    for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 2) shown.insert(at, "\r");
    EXPECT_NE(t.shown().find(shown + "danach\r\n"), std::string::npos);
    expectRows(readFile(dir.root() / "LAST.TXT"), h.rows);
  }
}

TEST(TarvoRunSurvivesItsOutput, WithoutATerminal) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    TempDir dir;
    Background run(tarvoRun(octalPrintf(h.bytes)), dir.root());
    ASSERT_TRUE(run.finish(20000));
    EXPECT_EQ(run.status(), 3);
    EXPECT_EQ(run.out(), h.bytes + "danach\n");
    expectRows(readFile(dir.root() / "LAST.TXT"), h.rows);
  }
}

// The emulator is a child of tarvo-run running its program; the command is
// the other child, a shell.
pid_t emulatorOf(pid_t runner) {
  // Exactly one match is required. None or several give -1, which callers must refuse before they
  // call `kill`.
  const auto found = childrenRunning(runner, TARVO_RUN_BINARY);
  return found.size() == 1 ? found[0] : -1;
}

// An emulator that dies or hangs costs the picture its colours and
// positions, not the run: keys and output pass, the plain text is kept.
TEST(TarvoRunInATerminal, AnEmulatorThatDiesOrHangsLeavesThePlainText) {
  // SIGKILL makes the emulator vanish, while SIGSTOP leaves it alive but no longer reading.
  for (int how : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(how);
    TempDir dir;
    // `read` holds the command back until the emulator has been hit. The numbers then come to more
    // than a megabyte, too much to sit in a pipe's usual buffer, so a runner that waited for a
    // stopped emulator would get stuck.
    Terminal t(25, 80, dir.root(), "echo vorher; read -r line; seq 1 200000; echo \"nach $line\"; exit 4");
    ASSERT_TRUE(t.waitFor("vorher"));
    const pid_t emulator = emulatorOf(t.pid());
    // Fatal for good reason: `kill` with -1 would send the signal to every process the user may
    // signal.
    ASSERT_GT(emulator, 0);
    kill(emulator, how);
    t.type("weiter\r");
    EXPECT_TRUE(t.waitFor("nach weiter", 20000));
    EXPECT_EQ(t.finish(), 4);
    EXPECT_EQ(t.localModes() & kCooked, kCooked);
    expectRows(readFile(dir.root() / "LAST.TXT"), {{21, "199999"}, {22, "200000"}, {23, "nach weiter"}});
    EXPECT_NE(t.shown().find("the plain text of the output is kept"), std::string::npos);
    // A stopped process does not end by itself when its input closes, so this checks that none is
    // left behind.
    EXPECT_TRUE(eventually([&] { return hasEnded(emulator); }));
  }
}

TEST(TarvoRunWithoutTerminal, AnEmulatorThatDiesOrHangsLeavesThePlainText) {
  for (int how : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(how);
    TempDir dir;
    // Without a terminal to type at, the file "go" tells the command when to continue.
    Background run(tarvoRun("echo vorher; while [ ! -e go ]; do sleep 0.01; done; seq 1 200000; echo nachher; exit 4"),
                   dir.root());
    // The whole first line must be there before the signal, which proves that the command is
    // running and waiting.
    ASSERT_TRUE(eventually([&] { return run.out() == "vorher\n"; }));
    const pid_t emulator = emulatorOf(run.pid());
    ASSERT_GT(emulator, 0);
    kill(emulator, how);
    writeFile(dir.root() / "go", "");
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.status(), 4);
    expectRows(readFile(dir.root() / "LAST.TXT"), {{22, "200000"}, {23, "nachher"}});
    EXPECT_NE(run.err().find("the plain text of the output is kept"), std::string::npos) << run.err();
    EXPECT_TRUE(eventually([&] { return hasEnded(emulator); }));
  }
}

// The command writes its process id, so that the test sees it end, and
// becomes a program that waits: a signal meets that program, not a shell
// between two commands.
const std::string kWaiting = "echo $$ >cmd.pid; echo bereit; exec sleep 30";

pid_t waitingCommand(const fs::path& dir) {
  // Call this once "bereit" has been seen: the id is written before that word, so the file is then
  // complete. With an empty file `stoi` would throw.
  const pid_t command = std::stoi(readFile(dir / "cmd.pid"));
  // `exec` keeps the process id, so the id the shell wrote soon belongs to `sleep`. The name in
  // /proc tells when the change has happened.
  EXPECT_TRUE(eventually([&] { return readFile("/proc/" + std::to_string(command) + "/comm") == "sleep\n"; }));
  return command;
}

struct SignalCase {
  int signal;
  std::string script;
  // `status` is -1 when tarvo-run itself dies of a signal, which `signalled` then names. If it
  // exits normally, `signalled` is 0, as in the SIGINT case with its status of 130.
  int status = -1, signalled;  // how tarvo-run ends
};

TEST(TarvoRunInATerminal, TerminatingSignalsRestoreTheTerminalAndKeepTheScreen) {
  // Signals ignored through `trap ''` stay ignored across `exec`, so in that case `sleep` ignores
  // TERM and HUP as well.
  const SignalCase cases[] = {
      {SIGUSR1, kWaiting, -1, SIGUSR1}, {SIGUSR2, kWaiting, -1, SIGUSR2}, {SIGALRM, kWaiting, -1, SIGALRM},
      {SIGPROF, kWaiting, -1, SIGPROF}, {SIGTERM, kWaiting, -1, SIGTERM}, {SIGHUP, kWaiting, -1, SIGHUP},
      // A command that ignores them does not hold tarvo-run.
      {SIGTERM, "trap '' TERM HUP; " + kWaiting, -1, SIGTERM},
      // An interrupt goes on as Ctrl+C would, and the command decides.
      {SIGINT, kWaiting, 128 + SIGINT, 0},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.script + " / signal " + std::to_string(c.signal));
    TempDir dir;
    Terminal t(25, 80, dir.root(), c.script);
    ASSERT_TRUE(t.waitFor("bereit"));
    const pid_t command = waitingCommand(dir.root());
    t.signal(c.signal);
    EXPECT_EQ(t.finish(20000), c.status);
    // tarvo-run ends by the very signal it received, so its parent sees the true cause, but the
    // modes must be back and the picture written by then.
    EXPECT_EQ(t.signalled(), c.signalled);
    EXPECT_EQ(t.localModes() & kCooked, kCooked);
    expectRows(readFile(dir.root() / "LAST.TXT"), {{23, "bereit"}});
    // This holds for the command that ignores TERM and HUP too, so passing the signal on is not
    // enough to end it.
    EXPECT_TRUE(eventually([&] { return hasEnded(command); }));
  }
}

TEST(TarvoRunWithoutTerminal, TerminatingSignalsKeepTheScreen) {
  const SignalCase cases[] = {
      {SIGUSR1, kWaiting, -1, SIGUSR1}, {SIGUSR2, kWaiting, -1, SIGUSR2}, {SIGALRM, kWaiting, -1, SIGALRM},
      {SIGPROF, kWaiting, -1, SIGPROF}, {SIGTERM, kWaiting, -1, SIGTERM}, {SIGHUP, kWaiting, -1, SIGHUP},
      {SIGTERM, "trap '' TERM HUP; " + kWaiting, -1, SIGTERM},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.script + " / signal " + std::to_string(c.signal));
    TempDir dir;
    Background run(tarvoRun(c.script), dir.root());
    // Output equal to the full line means that cmd.pid has been written, as `waitingCommand`
    // requires.
    ASSERT_TRUE(eventually([&] { return run.out() == "bereit\n"; }));
    const pid_t command = waitingCommand(dir.root());
    run.signal(c.signal);
    ASSERT_TRUE(run.finish(20000));
    EXPECT_EQ(run.status(), c.status);
    EXPECT_EQ(run.signalled(), c.signalled);
    expectRows(readFile(dir.root() / "LAST.TXT"), {{23, "bereit"}});
    EXPECT_TRUE(eventually([&] { return hasEnded(command); }));
  }
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  // A directory is listed in no fixed order. The lists in the cases must be sorted the same way,
  // by bytes, with capitals before small letters: "LAST.TXT" before "sub".
  std::sort(names.begin(), names.end());
  return names;
}

// The screen file is replaced whole, as the shell writes its files: through
// a link only when it stays inside the folder, never into a FIFO, a folder
// or a read-only file. Whatever stands in the way, the status stays.
TEST(TarvoRunScreenFile, IsReplacedWholeAndOnlyInsideItsFolder) {
  struct Case {
    const char* what;
    // Prepares what stands at LAST.TXT before the run; `outside` is a folder beside `dir` for the
    // targets of links that lead out.
    std::function<void(const fs::path& dir, const fs::path& outside)> plant;
    std::string written;  // the file that gets the picture; "" when refused
    std::vector<std::string> names;  // the folder afterwards
  };
  // "alt" marks what was there before, so that a refused write can be shown to have changed
  // nothing.
  const auto file = [](const fs::path& p) { writeFile(p, "alt"); };
  // A relative link is resolved from the folder it lies in: "../outside/victim" leads from work to
  // the folder beside it. Opening a FIFO for writing normally waits for a reader, so a run that
  // tried it would hang until the limit.
  const Case cases[] = {
      {"nothing there", [](auto&, auto&) {}, "LAST.TXT", {"LAST.TXT"}},
      {"an old screen", [&](auto& d, auto&) { file(d / "LAST.TXT"); }, "LAST.TXT", {"LAST.TXT"}},
      {"a link to a file beside it",
       [&](auto& d, auto&) { file(d / "ZIEL.TXT"); fs::create_symlink("ZIEL.TXT", d / "LAST.TXT"); },
       "ZIEL.TXT", {"LAST.TXT", "ZIEL.TXT"}},
      {"a link into a subfolder",
       [&](auto& d, auto&) {
         fs::create_directories(d / "sub");
         file(d / "sub" / "ZIEL.TXT");
         fs::create_symlink("sub/ZIEL.TXT", d / "LAST.TXT");
       },
       "sub/ZIEL.TXT", {"LAST.TXT", "sub"}},
      {"a link out of the folder",
       [&](auto& d, auto& o) { file(o / "victim"); fs::create_symlink(o / "victim", d / "LAST.TXT"); }, "",
       {"LAST.TXT"}},
      {"a relative link out of the folder",
       [&](auto& d, auto& o) { file(o / "victim"); fs::create_symlink("../outside/victim", d / "LAST.TXT"); }, "",
       {"LAST.TXT"}},
      {"a link that leads nowhere", [](auto& d, auto& o) { fs::create_symlink(o / "new", d / "LAST.TXT"); }, "",
       {"LAST.TXT"}},
      {"a FIFO", [](auto& d, auto&) { ASSERT_EQ(mkfifo((d / "LAST.TXT").c_str(), 0600), 0); }, "", {"LAST.TXT"}},
      {"a folder", [](auto& d, auto&) { fs::create_directory(d / "LAST.TXT"); }, "", {"LAST.TXT"}},
      {"a read-only file",
       [&](auto& d, auto&) {
         // The content has to be written before the right to write is taken away. Renaming a new
         // file over a read-only one needs rights to the folder alone, so the refusal must come
         // from a look at the file itself.
         file(d / "LAST.TXT");
         fs::permissions(d / "LAST.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       "", {"LAST.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path dir = tmp.root() / "work", outside = tmp.root() / "outside";
    fs::create_directories(dir);
    fs::create_directories(outside);
    c.plant(dir, outside);
    // `symlink_status` looks at the link and not at its target, so the check at the end can tell a
    // link that was kept from one replaced by a plain file.
    const fs::file_type planted = fs::symlink_status(dir / "LAST.TXT").type();
    Background run(tarvoRun("echo hallo; exit 4"), dir);
    ASSERT_TRUE(run.finish(20000));
    EXPECT_EQ(run.status(), 4);
    EXPECT_EQ(run.out(), "hallo\n");
    if (!c.written.empty()) {
      // A picture that was written comes with no message; a refused one has to be reported by
      // name.
      EXPECT_EQ(run.err(), "");
      expectRows(readFile(dir / c.written), {{23, "hallo"}});
    } else {
      EXPECT_NE(run.err().find("cannot write LAST.TXT"), std::string::npos) << run.err();
      // Goes through both folders, so a file changed by way of a link is found as well. The test
      // for regular files also keeps the FIFO from being opened, which would block.
      for (const auto& e : fs::recursive_directory_iterator(tmp.root()))
        if (e.is_regular_file()) {
          EXPECT_EQ(readFile(e.path()), "alt") << e.path();
        }
      // Writing through the link that leads nowhere would have created this file.
      EXPECT_FALSE(fs::exists(outside / "new"));
    }
    EXPECT_EQ(namesIn(dir), c.names);  // nothing left half-written beside it
    // With nothing planted there is no type to keep: LAST.TXT has been newly created by the run.
    if (planted != fs::file_type::not_found) {
      EXPECT_EQ(fs::symlink_status(dir / "LAST.TXT").type(), planted);
    }
  }
}

}  // namespace
}  // namespace tarvo::launcher::test
