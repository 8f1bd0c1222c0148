// hmenue's DOS mode: the hand-off runs in DOSBox (Debian's, under SDL's
// dummy drivers, so no display is needed) and LASTSCRN.TXT is DOS's own
// text screen. Every run is bounded in time: a DOSBox that hangs is killed.
#include <gtest/gtest.h>

#include "outerloop.h"

namespace tarvo::launcher::test {
namespace {

const fs::path kTestPrograms = TARVO_TEST_DOS_DIR;

class DosMode : public OuterLoop {
 protected:
  void SetUp() override {
    OuterLoop::SetUp();
    fs::create_directories(drive_);
    fs::create_directories(home_);
  }

  // hmenue in the DOS mode with `dosbox` as DOSBox, killed after a minute.
  Finished runDos(const std::vector<Round>& rounds, const std::string& dosbox = "dosbox",
                  std::vector<std::string> options = {}, const std::vector<std::string>& env = {}) {
    if (!dosbox.empty()) options.insert(options.begin(), {"--dos", dosbox, "--dos-drive", drive_.string()});
    std::vector<std::string> environment{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home_.string(),
                                         "TARVO_LASTSCRN=" TARVO_LASTSCRN_COM};
    environment.insert(environment.end(), env.begin(), env.end());
    return run(rounds, options, std::nullopt, kHmenue, environment, {"timeout", "-k", "5", "60"});
  }

  std::string screen() const { return readFile(work_ / "LASTSCRN.TXT"); }
  std::string row(int n) const { return screen().substr(n * 80, 80); }

  // A stand-in DOSBox that logs its start and then runs `body`.
  std::string fakeDosbox(const std::string& body) {
    const fs::path path = tmp_.root() / ("dosbox" + std::to_string(++fakes_));
    writeFile(path, "#!/bin/sh\necho dosbox >>'" + log().string() + "'\n" + body + "\n", true);
    return path.string();
  }

  fs::path drive_ = tmp_.root() / "drive", home_ = tmp_.root() / "home";
  int fakes_ = 0;
};

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(DosMode, TheScreenFileHoldsWhatDosPrintedWhereItPrintedIt) {
  fs::create_directories(drive_ / "SUB");
  writeFile(drive_ / "SUB" / "GRUSS.TXT", "HALLO\r\n");
  fs::copy_file(kTestPrograms / "SETMODE.COM", drive_ / "SETMODE.COM");
  struct Case {
    const char* what;
    std::string batch;
    std::vector<std::string> rows;  // the screen's first rows; the rest is blank
  };
  const Case cases[] = {
      {"one command", "echo HALLO\r\n", {"HALLO"}},
      {"cd, then a file of that folder", "cd SUB\r\ntype GRUSS.TXT\r\n", {"HALLO"}},
      {"two lines", "echo eins\r\necho HALLO\r\n", {"eins", "HALLO"}},
      // CP437 as the batch holds it: u umlaut and sharp s.
      {"umlauts", "echo Gr\x81\xE1" "e\r\n", {"Gr\x81\xE1" "e"}},
      {"ends in graphics mode", "echo HALLO\r\nSETMODE 12\r\n", {}},
      // Each row of 40 there, the rest of the picture's row blank.
      {"40 columns", "SETMODE 1\r\necho HALLO\r\necho zwei\r\n", {"HALLO", "zwei"}},
      {"back in text mode", "SETMODE 12\r\nSETMODE 3\r\necho HALLO\r\n", {"HALLO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Finished f = runDos({{0, c.batch}, {1}});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again()}));
    ASSERT_EQ(screen().size(), 2000u) << f.err;
    for (size_t r = 0; r < 25; ++r)
      EXPECT_EQ(row(int(r)), padded(r < c.rows.size() ? c.rows[r] : "")) << "row " << r;
  }
}

// The F4 hand-off as the shell writes it starts DOSBox's COMMAND.COM; an
// `exit` typed into it (from the configuration's own autoexec, which runs
// first) ends the round.
TEST_F(DosMode, ShellHandoffGivesTheDosPromptAndExitReturnsToTheMenu) {
  const std::string conf = "[autoexec]\nmount t \"" + kTestPrograms.string() + "\"\nt:\\TYPEKEYS exit\n";
  writeFile(work_ / "DOSBOX.CONF", conf);
  Finished f = runDos({{0, kShellHandoff}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", again()}));  // not the user's Linux shell
  EXPECT_EQ(row(0), padded("======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======"));
  EXPECT_NE(screen().find("C:\\>exit"), std::string::npos) << screen();
  EXPECT_EQ(readFile(work_ / "DOSBOX.CONF"), conf);
}

TEST_F(DosMode, MakesItsConfigurationOnceAndThenUsesTheUsersOwn) {
  Finished f = runDos({{0, "echo HALLO\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.err.find("made " + (work_ / "DOSBOX.CONF").string()), std::string::npos) << f.err;
  const std::string made = readFile(work_ / "DOSBOX.CONF");
  ASSERT_TRUE(made.ends_with("[autoexec]\n")) << made;

  // The user's lines run, and the file stays as the user left it.
  const std::string mine = made + "echo mine>D:\\MINE.TXT\n";
  writeFile(work_ / "DOSBOX.CONF", mine);
  f = runDos({{0, "echo HALLO\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(readFile(work_ / "DOSBOX.CONF"), mine);
  EXPECT_EQ(readFile(work_ / "MINE.TXT"), "mine\r\n");
  EXPECT_EQ(row(0), padded("HALLO"));
}

// Whatever becomes of DOSBox, the user is told and the menu comes back,
// without a screen; the hand-off never runs again.
TEST_F(DosMode, ADosBoxThatIsMissingFailsOrIsKilledIsSaidAndTheMenuComesBack) {
  const std::string batch = "echo ran>>D:\\RAN.TXT\r\n";
  struct Case {
    const char* what;
    std::string dosbox;
    std::vector<std::string> env;
    std::string message;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"missing", (tmp_.root() / "none" / "dosbox").string(), {}, "is not installed", {"tarvo", "tarvo"}},
      {"cannot open its window", "dosbox", {"SDL_VIDEODRIVER=none"}, "DOSBox failed: Can't init SDL",
       {"tarvo", "tarvo"}},
      {"no display", "dosbox", {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}, "no display for DOSBox",
       {"tarvo", "tarvo"}},
      {"killed", fakeDosbox("kill -KILL $$"), {}, "ended by signal 9", {"tarvo", "dosbox", "tarvo"}},
      {"fails", fakeDosbox("echo 'no luck' >&2; exit 3"), {}, "ended with status 3:\nno luck",
       {"tarvo", "dosbox", "tarvo"}},
      {"closed early", fakeDosbox("exit 0"), {}, "DOSBox closed before the commands were done",
       {"tarvo", "dosbox", "tarvo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Finished f = runDos({{0, batch}, {1}}, c.dosbox, {}, c.env);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    EXPECT_EQ(logLines(), c.log);
    EXPECT_FALSE(fs::exists(work_ / "LASTSCRN.TXT"));
  }

  // DOSBox that works runs the hand-off once; the next round finds none.
  Finished f = runDos({{0, batch}, {0}});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("no HMTMP.BAT"), std::string::npos) << f.err;
  EXPECT_EQ(readFile(work_ / "RAN.TXT"), "ran\r\n");
}

// Each entry of the DOS sample menu runs in DOSBox without a complaint of
// DOS; an Enter typed ahead answers its pause.
TEST_F(DosMode, TheSampleMenusCommandsRunInDos) {
  const fs::path sample = tmp_.root() / "sample";
  fs::create_directories(sample);
  Finished made = runProgram({TARVO_BINARY, "--import-menus", TARVO_SOURCE_DIR "/tools/data/dosmenus.txt", "--dir",
                              sample.string()},
                             sample);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string menu = readFile(sample / "HMENUE.INI");
  ASSERT_EQ(menu.size() % 200, 0u);
  ASSERT_GE(menu.size() / 200, 3u);
  writeFile(work_ / "DOSBOX.CONF", "[autoexec]\nmount t \"" + kTestPrograms.string() + "\"\nt:\\TYPEKEYS\n");
  for (size_t at = 0; at < menu.size(); at += 200) {
    const std::string batch = menu.substr(at + 44, menu.find('\0', at + 44) - at - 44);
    SCOPED_TRACE(batch);
    Finished f = runDos({{0, batch}, {1}});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.err, "");
    const std::string shown = screen();
    EXPECT_NE(shown.find_first_not_of(' '), std::string::npos);
    for (const char* complaint : {"Illegal command", "Unable to", "not found", "Syntax"})
      EXPECT_EQ(shown.find(complaint), std::string::npos) << shown;
  }
}

// The real shell, headless: the first start chooses "Version" from the DOS
// sample, DOSBox runs it, and the second start is given DOS's screen.
TEST_F(DosMode, TheShellsChoiceRunsInDosAndTheNextStartGetsItsScreen) {
  for (const char* name : {"TARVO.INI", "STANDARD.PAL", "NORMAL.PAL", "ANWENDER.PAL"})
    fs::copy_file(fs::path(TARVO_SOURCE_DIR) / "data" / name, work_ / name);
  Finished made = runProgram({TARVO_BINARY, "--import-menus", TARVO_SOURCE_DIR "/tools/data/dosmenus.txt", "--dir",
                              work_.string()},
                             work_);
  ASSERT_EQ(made.status, 0) << made.err;
  writeFile(work_ / "DOSBOX.CONF", "[autoexec]\nmount t \"" + kTestPrograms.string() + "\"\nt:\\TYPEKEYS\n");
  writeFile(tmp_.root() / "round1.txt", "wait 1500\nkey v\nwait 3000\n");
  writeFile(tmp_.root() / "round2.txt", "wait 1500\nkey F3\nwait 1000\nkey Esc\nwait 800\nkey F10\nwait 1000\n");
  const fs::path wrapper = tmp_.root() / "shell-rounds";
  writeScriptedTarvo(wrapper, tmp_.root(), TARVO_BINARY);
  Finished f = runDos({{1}}, "dosbox", {"--dir", work_.string(), "--headless"}, {"TARVO=" + wrapper.string()});
  ASSERT_EQ(f.status, 0) << f.err;
  const std::string start = "--dir " + work_.string() + " --headless";
  EXPECT_EQ(readFile(tmp_.root() / "args"),
            start + "\n" + start + " --set textscreen=" + (work_ / "LASTSCRN.TXT").string() + "\n");
  EXPECT_EQ(row(0).find("DOSBox version 0.74"), 0u) << screen();
}

// The mode's options are the loop's own: tarvo never sees them, a value of
// another option is no option, and HMENUE.CFG sets them too.
TEST_F(DosMode, TakesItsOptionsFromTheCommandLineOrTheWorkingFoldersSettings) {
  const std::string dosbox = fakeDosbox("");
  const std::string linux = "echo linux >>@LOG@\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string settings;  // HMENUE.CFG; "" for none
    int status;
    std::vector<std::string> log;
    std::string message = "";  // part of standard error
  };
  const std::string next = again();
  const Case cases[] = {
      {"--dos", {"--dos", dosbox, "--headless"}, "", 0, {"tarvo|--headless", "dosbox", "tarvo|--headless"}},
      {"--dos=", {"--dos=" + dosbox}, "", 0, {"tarvo", "dosbox", "tarvo"}},
      {"a value", {"--set", "--dos"}, "", 0, {"tarvo|--set|--dos", "linux", "tarvo|--set|--dos" + next.substr(5)}},
      {"settings", {}, "# DOS\r\ndos = " + dosbox + "\r\ndos-drive = ~/dos\r\n", 0, {"tarvo", "dosbox", "tarvo"}},
      {"the command line wins", {"--dos", dosbox}, "dos = /nowhere/dosbox\n", 0, {"tarvo", "dosbox", "tarvo"}},
      {"a setting it lacks", {}, "dos = " + dosbox + "\nspeed = 3\n", 0, {"tarvo", "dosbox", "tarvo"},
       "HMENUE.CFG line 2: no setting 'speed'"},
      {"no value", {"--headless", "--dos"}, "", 2, {}, "--dos: the DOSBox program is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work_ / "HMENUE.CFG");
    if (!c.settings.empty()) writeFile(work_ / "HMENUE.CFG", c.settings);
    Finished f = runDos({{0, linux}, {1}}, "", c.options);
    EXPECT_EQ(f.status, c.status) << f.err;
    EXPECT_EQ(logLines(), c.log);
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
  }
  // ~/ in the settings is the user's home.
  EXPECT_TRUE(fs::is_directory(home_ / "dos"));
}

}  // namespace
}  // namespace tarvo::launcher::test
