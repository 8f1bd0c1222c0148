// The outer loop `hmenue`, run for real against a stand-in tarvo that logs
// each start, leaves a chosen HMTMP.BAT and exits with a chosen code.
#include <gtest/gtest.h>

#include <signal.h>

#include "outerloop.h"

namespace tarvo::launcher::test {
namespace {

TEST_F(OuterLoop, EndsOrGoesOnByExitCode) {
  const std::string next = again();
  struct Case {
    const char* what;
    std::vector<Round> rounds;
    int status;
    std::vector<std::string> log;
    const char* message;  // part of standard error; "" for none at all
  };
  const Case cases[] = {
      {"leave", {{1}}, 0, {"tarvo"}, ""},
      {"usage error", {{2}}, 2, {"tarvo"}, "status 2"},
      {"script ran out", {{3}}, 3, {"tarvo"}, "status 3"},
      {"other status", {{7}}, 7, {"tarvo"}, "status 7"},
      {"empty hand-off restarts", {{0, ""}, {1}}, 0, {"tarvo", next}, ""},
      {"no hand-off file", {{0}}, 1, {"tarvo"}, "no HMTMP.BAT"},
      {"an old hand-off never runs twice",
       {{0, "echo ran >>@LOG@\r\n"}, {0}}, 1, {"tarvo", "ran", next}, "no HMTMP.BAT"},
      {"instant returns stop the loop",
       {{0, ""}}, 1, {"tarvo", next, next, next, next}, "five times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Finished f = run(c.rounds);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(logLines(), c.log);
    if (*c.message) EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    else EXPECT_EQ(f.err, "");
  }
}

TEST_F(OuterLoop, RunsTheProgramTextFromCodePage437WithCrLf) {
  Finished f = run({{0,
                     "printf 'Gr\x81\xE1" "e\\n' >gruss.txt\r\n"
                     "echo zwei >>gruss.txt\r\n"
                     "echo ran >>@LOG@\r\n"},
                    {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "ran", again()}));
  EXPECT_EQ(readFile(work_ / "gruss.txt"), "Gr\xC3\xBC\xC3\x9F" "e\nzwei\n");
}

TEST_F(OuterLoop, PassesOptionsOnAndRunsCommandsInTheDirectoryNamed) {
  const std::string w = work_.string();
  for (const auto& dirOption : {std::vector<std::string>{"--dir", w}, {"--dir=" + w}}) {
    std::vector<std::string> options{"--headless", "--set", "cpu=386"};
    options.insert(options.end(), dirOption.begin(), dirOption.end());
    options.insert(options.end(), {"--script", "a b.txt"});
    std::string tarvoLine = "tarvo";
    for (const auto& o : options) tarvoLine += "|" + o;

    Finished f = run({{0, "pwd >>@LOG@\r\n"}, {1}}, options, tmp_.root());
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(logLines(), (std::vector<std::string>{tarvoLine, w, tarvoLine + again().substr(5)}));
    EXPECT_EQ(readFile(stub_ / "cwd"), tmp_.root().string() + "\n");  // tarvo runs where called
  }
}

// --send only delivers a message: tarvo runs once and its status is the loop's.
TEST_F(OuterLoop, SendRunsTarvoOnceAndGivesItsStatus) {
  for (const auto& options : {std::vector<std::string>{"--send", "Hallo Welt"}, {"--send=Hallo Welt"}}) {
    std::string tarvoLine = "tarvo";
    for (const auto& o : options) tarvoLine += "|" + o;
    Finished f = run({{1}}, options);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{tarvoLine}));
  }
}

TEST_F(OuterLoop, ShellHandoffStartsTheUsersShell) {
  Finished f = run({{0, kShellHandoff}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "shell|" + work_.string(), again()}));
  EXPECT_EQ(f.out, "======   zur\xC3\xBC" "ck zum VIRIZUDIDE mit EXIT !   ======\n");

  // Anything else, however close, runs as commands (and fails: no @echo).
  f = run({{0, kShellHandoff.substr(0, kShellHandoff.size() - 2)}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again() + "|--set|lastrun.status=127"}));
}

// The shell writes its message line in the language it speaks.
TEST_F(OuterLoop, ShellHandoffInAnotherLanguageStartsTheUsersShellToo) {
  Finished f = run({{0, "@echo off\r\necho ======   back to VIRIZUDIDE with EXIT !   ======\r\nCOMMAND.COM\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "shell|" + work_.string(), again()}));
  EXPECT_EQ(f.out, "======   back to VIRIZUDIDE with EXIT !   ======\n");

  f = run({{0, "@echo off\r\necho back to VIRIZUDIDE\r\nCOMMAND.COM\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again() + "|--set|lastrun.status=127"}))
      << "no message line of the shell's";
}

TEST_F(OuterLoop, InterruptEndsTheCommandsNotTheLoop) {
  // Signal the whole process group, as Ctrl+C in a terminal does.
  Finished f = run({{0, "kill -INT 0\r\necho after >>@LOG@\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again() + "|--set|lastrun.status=130"}));
}

TEST_F(OuterLoop, HandsTheLastScreenOfTheCommandsToTheNextStart) {
  Finished f = run({{0, "echo Hallo Welt\r\nprintf 'Gr\x81\xE1" "e\\n'\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, "Hallo Welt\nGr\xC3\xBC\xC3\x9F" "e\n");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again()}));
  const std::string picture = readFile(work_ / "LASTSCRN.TXT");
  ASSERT_EQ(picture.size(), 2000u);
  EXPECT_EQ(picture.substr(22 * 80, 10), "Hallo Welt");
  EXPECT_EQ(picture.substr(23 * 80, 5), "Gr\x81\xE1" "e");
  EXPECT_EQ(picture.find_first_not_of(' '), 22u * 80);
}

TEST_F(OuterLoop, OptionsThatOnlyPrintOrDeliverRunTarvoOnce) {
  const std::vector<std::vector<std::string>> cases = {
      {"--version"}, {"--send", "Hallo"}, {"--headless", "--send=Hallo"},
      {"--export-menus", "m.txt"}, {"--import-menus=m.txt"}};
  for (const auto& options : cases) {
    SCOPED_TRACE(options[0]);
    std::string line = "tarvo";
    for (const auto& o : options) line += "|" + o;
    // 0 would otherwise ask for a hand-off that is not there.
    Finished f = run({{0}}, options);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(logLines(), std::vector<std::string>{line});
  }
}

// Its help is its own: the loop's options, and where tarvo's are told.
TEST_F(OuterLoop, HelpIsTheLoopsOwn) {
  Finished f = run({{0}}, {"--help"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_TRUE(f.out.starts_with("Usage: hmenue ")) << f.out;
  for (const char* option : {"--menus-from SRC", "--dos DOSBOX", "--dos-drive DIR", "--no-wait", "tarvo --help"})
    EXPECT_NE(f.out.find(option), std::string::npos) << option;
  EXPECT_TRUE(logLines().empty()) << "tarvo was started";
}

TEST_F(OuterLoop, InstalledItSetsUpAndUsesTheUsersDataDirectory) {
  // bin/hmenue beside share/tarvo, as an install lays them out.
  const fs::path prefix = tmp_.root() / "prefix", xdg = tmp_.root() / "xdg", home = xdg / "tarvo";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "tarvo");
  fs::copy_file(kHmenue, prefix / "bin" / "hmenue");
  writeFile(prefix / "share" / "tarvo" / "HMENUE.INI", "menu");
  writeFile(prefix / "share" / "tarvo" / "TARVO.INI", "settings");
  const std::string hmenue = (prefix / "bin" / "hmenue").string();
  const std::vector<std::string> env{"XDG_DATA_HOME=" + xdg.string()};

  Finished f = run({{1}}, {"--scale", "2"}, std::nullopt, hmenue, env);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), std::vector<std::string>{"tarvo|--dir|" + home.string() + "|--scale|2"});
  EXPECT_EQ(readFile(home / "HMENUE.INI"), "menu");
  EXPECT_EQ(readFile(home / "TARVO.INI"), "settings");

  // Set up once: what the user changed stays.
  writeFile(home / "TARVO.INI", "mine");
  f = run({{1}}, {}, std::nullopt, hmenue, env);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(readFile(home / "TARVO.INI"), "mine");

  // A directory given is used as it is.
  f = run({{1}}, {"--dir", work_.string()}, std::nullopt, hmenue, env);
  EXPECT_EQ(logLines(), std::vector<std::string>{"tarvo|--dir|" + work_.string()});
}

// Folder names that the shell's own syntax could misread: one that looks
// like an option, one that ends in a newline (beside a folder whose name
// lacks it, and whose HMTMP.BAT must survive).
TEST_F(OuterLoop, WorksInFoldersWithOddNames) {
  const fs::path sibling = tmp_.root() / "odd";
  fs::create_directories(sibling);
  writeFile(sibling / "HMTMP.BAT", "keep");
  for (const std::string name : {"-d", "odd\n"}) {
    SCOPED_TRACE(name);
    const fs::path dir = tmp_.root() / name;
    fs::create_directories(dir);
    writeFile(dir / "HMTMP.BAT", "echo stale >>@LOG@\r\n");
    Finished f = run({{0, "echo ran >>@LOG@\r\ntouch here\r\n"}, {1}}, {"--dir", name}, tmp_.root());
    EXPECT_EQ(f.status, 0) << f.err;
    // The second start is shown the first one's last screen.
    const std::string start = "tarvo|--dir|" + name;
    EXPECT_EQ(readFile(log()), start + "\nran\n" + start + "|--set|textscreen=" + (dir / "LASTSCRN.TXT").string() + "\n");
    EXPECT_TRUE(fs::exists(dir / "here"));
  }
  EXPECT_EQ(readFile(sibling / "HMTMP.BAT"), "keep");
}

TEST_F(OuterLoop, StopsWhenAnOldHandoffCannotBeRemoved) {
  fs::create_directories(work_ / "HMTMP.BAT" / "inside");
  Finished f = run({{0, "echo ran >>@LOG@\r\n"}, {1}});
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(logLines().empty());
  EXPECT_NE(f.err.find("cannot remove"), std::string::npos) << f.err;
}

TEST_F(OuterLoop, ACommandThatFailsWithoutATerminalIsExplained) {
  // In a session of its own the loop has no terminal, as when started from a
  // desktop menu; the sample menus' commands wait for Enter on it.
  Finished f = run({{0, "read -r _ </dev/tty\r\n"}, {1}}, {}, std::nullopt, kHmenue, {}, {"setsid", "-w"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.err.find("without a terminal: start hmenue"), std::string::npos) << f.err;
  // A command that succeeds needs no word.
  f = run({{0, "true\r\n"}, {1}}, {}, std::nullopt, kHmenue, {}, {"setsid", "-w"});
  EXPECT_EQ(f.err, "");
}

// Commands that fail are told in the terminal with their status or signal;
// the next start gets the status as a setting, and the screen it shows
// names the batch and its line, not a file of the loop's.
TEST_F(OuterLoop, FailedCommandsAreToldAndTheirStatusReachesTheNextStart) {
  struct Case {
    std::string commands, told, status;
  } cases[] = {
      {"nosuchcommand\r\n", "the menu's commands failed with status 127", "127"},
      {"kill -TERM $$\r\n", "the menu's commands were ended by signal 15 (SIGTERM), status 143", "143"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    Finished f = run({{0, c.commands}, {1}}, {"--no-wait"});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.err.find("hmenue: " + c.told + "\n"), std::string::npos) << f.err;
    EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again() + "|--set|lastrun.status=" + c.status}));
  }
  run({{0, "nosuchcommand\r\n"}, {1}});
  const std::string screen = readFile(work_ / "LASTSCRN.TXT");
  EXPECT_NE(screen.find("HMTMP.BAT: 1: nosuchcommand: not found"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("/tmp"), std::string::npos) << screen;

  // Commands that succeed after a failure hand no status on.
  run({{0, "nosuchcommand\r\n"}, {0, "true\r\n"}, {1}});
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again() + "|--set|lastrun.status=127", again()}));
}

// While the commands run, the real tarvo --hold-broadcasts takes this user's
// broadcasts for the shell; the next start gets them, and only that one.
TEST_F(OuterLoop, BroadcastsSentWhileTheCommandsRunReachTheNextStart) {
  const fs::path runtime = tmp_.root() / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  // The holder starts beside the commands: they try again until it listens.
  const std::string send =
      "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do \"$TARVO_HOLDER\" --send \"$1\" 2>/dev/null"
      " && break; sleep 0.1; done; echo \"sent $?\" >>@LOG@";
  const std::string commands = "send() { " + send + "; }\r\nsend 'Bitte w\x84hlen'\r\nsend 'Zweite'\r\n";
  const std::vector<std::string> env{"TARVO_HOLDER=" TARVO_BINARY, "XDG_RUNTIME_DIR=" + runtime.string()};
  Finished f = run({{0, commands}, {0, "true\r\n"}, {1}}, {"--set", "netware=local"}, std::nullopt, kHmenue, env);
  EXPECT_EQ(f.status, 0) << f.err;
  const std::string start = "tarvo|--set|netware=local";
  const std::string after = start + "|--set|textscreen=" + (work_ / "LASTSCRN.TXT").string();
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 5u) << readFile(log());
  EXPECT_EQ(lines[0], start);
  EXPECT_EQ(lines[1], "sent 0");
  EXPECT_EQ(lines[2], "sent 0");
  EXPECT_TRUE(lines[3].starts_with(after + "|--set|broadcasts=")) << lines[3];
  EXPECT_EQ(lines[4], after);
  EXPECT_EQ(readFile(stub_ / "held.2"), "Bitte w\xC3\xA4hlen\nZweite\n");
  EXPECT_FALSE(fs::exists(stub_ / "held.3")) << "the messages went to the next start alone";
  EXPECT_FALSE(fs::exists(runtime / "tarvo" / "broadcast")) << "the holder outlived the commands";
}

// A folder named relatively is the one below the current folder, whatever
// CDPATH offers under the same name.
TEST_F(OuterLoop, TheWorkingFolderIgnoresCdpath) {
  const fs::path decoy = tmp_.root() / "decoy";
  fs::create_directories(decoy / "work");
  Finished f =
      run({{0, "pwd >>@LOG@\r\n"}, {1}}, {"--dir", "work"}, tmp_.root(), kHmenue, {"CDPATH=" + decoy.string()});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"tarvo|--dir|work", work_.string(), "tarvo|--dir|work" + again().substr(5)}));
}

// Ended by a signal, the loop takes its folder of the last commands with
// it and ends by that signal.
TEST_F(OuterLoop, TerminationAndHangUpLeaveNoTemporaryFolder) {
  for (int s : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(s);
    const fs::path scratch = tmp_.root() / ("tmp" + std::to_string(s));
    fs::create_directories(scratch);
    Finished f = run({{0, "echo ran >>@LOG@\r\n", s}, {1}}, {}, std::nullopt, kHmenue,
                     {"TMPDIR=" + scratch.string()}, {"/bin/sh", "-c", "\"$@\"; echo \"status $?\" >&2", "sh"});
    EXPECT_NE(f.err.find("status " + std::to_string(128 + s)), std::string::npos) << f.err;
    EXPECT_EQ(logLines(), std::vector<std::string>{"tarvo"});
    EXPECT_TRUE(fs::is_empty(scratch));
  }
}

// Menus from a shared folder or text: taken into the working folder before
// a start when they changed, the user's own files kept; a faulty or missing
// source keeps the menus taken last and says why once.
TEST(SharedMenus, AreTakenWhenTheyChangeAndKeptWhenTheSourceIsFaulty) {
  TempDir tmp;
  const fs::path shared = tmp.root() / "shared", work = tmp.root() / "work";
  const fs::path data = fs::path(TARVO_SOURCE_DIR) / "data";
  fs::create_directories(shared);
  fs::create_directories(work);
  for (const auto& e : fs::directory_iterator(data)) fs::copy_file(e.path(), work / e.path().filename());
  writeFile(work / "TARVO.INI", std::string("\x03\x02\x0A\x0A", 4));  // the user's own settings
  auto menus = [](const std::string& button, const std::string& hotkey) {
    return "[HMENUE.INI]\nbutton = " + button + "\nhotkey = " + hotkey + "\ntext = x\nrun = echo " + button + "\n";
  };
  auto importInto = [&](const fs::path& dir, const std::string& text) {
    writeFile(tmp.root() / "in.txt", text);
    return runProgram({TARVO_BINARY, "--import-menus", (tmp.root() / "in.txt").string(), "--dir", dir.string()},
                      tmp.root());
  };
  ASSERT_EQ(importInto(shared, menus("Eins", "E")).status, 0);
  // The loop: one start that leaves at once.
  writeFile(tmp.root() / "leave.txt", "wait 1500\nkey F10\nwait 500\nkey Enter\n");
  auto loop = [&](const fs::path& from) {
    return runProgram({kHmenue, "--dir", work.string(), "--menus-from", from.string(), "--headless", "--script",
                       (tmp.root() / "leave.txt").string()},
                      tmp.root(), {"TARVO=" TARVO_BINARY, std::string("TARVO_RUN=") + TARVO_RUN_BINARY});
  };
  auto exported = [&](const fs::path& dir) {
    return runProgram({TARVO_BINARY, "--export-menus", "--dir", dir.string()}, tmp.root()).out;
  };

  Finished f = loop(shared);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(exported(work), exported(shared));
  EXPECT_EQ(readFile(work / "TARVO.INI"), std::string("\x03\x02\x0A\x0A", 4));

  // Changed at the source: taken at the next start.
  ASSERT_EQ(importInto(shared, menus("Zwo", "w")).status, 0);
  f = loop(shared);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(exported(work).find("button = Zwo"), std::string::npos);

  // A menus text with a fault, and a source that is gone: the last menus stay.
  writeFile(tmp.root() / "bad.txt", "[HMENUE.INI]\nbutton = Drei\n");
  for (const fs::path& from : {tmp.root() / "bad.txt", tmp.root() / "gone"}) {
    SCOPED_TRACE(from);
    f = loop(from);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.err.find("hmenue: the menus of " + from.string() + " stay as they were taken last: "),
              std::string::npos)
        << f.err;
    EXPECT_NE(exported(work).find("button = Zwo"), std::string::npos);
  }
  // A text file as the source.
  writeFile(tmp.root() / "good.txt", menus("Vier", "V"));
  f = loop(tmp.root() / "good.txt");
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(exported(work).find("button = Vier"), std::string::npos);

  f = runProgram({kHmenue, "--dir", work.string(), "--menus-from"}, tmp.root(), {"TARVO=" TARVO_BINARY});
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, "hmenue: --menus-from needs a folder or a menus text\n");
}

}  // namespace
}  // namespace tarvo::launcher::test
