// The outer loop `hmenue`, run for real against a stand-in tarvo that logs
// each start, leaves a chosen HMTMP.BAT and exits with a chosen code.
#include <gtest/gtest.h>

#include <optional>

#include "process.h"

namespace tarvo::launcher::test {
namespace {

const std::string kHmenue = TARVO_SOURCE_DIR "/hmenue";
// The shell hand-off, byte for byte (0x81 is the CP437 u umlaut).
const std::string kShellHandoff =
    "@echo off\r\necho ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\nCOMMAND.COM\r\n";

struct Round {
  int code;
  std::optional<std::string> handoff = std::nullopt;  // left as HMTMP.BAT; @LOG@ stands for the log's path
};

class OuterLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(stub_);
    fs::create_directories(work_);
    // Round n replays rounds[n], the last one again once they run out.
    writeFile(stub_ / "tarvo",
              "#!/bin/sh\n"
              "stub='" + stub_.string() + "'\n"
              "n=$(( $(cat \"$stub/round\" 2>/dev/null || echo 0) + 1 ))\n"
              "echo \"$n\" >\"$stub/round\"\n"
              "k=$n; [ \"$n\" -gt \"$(cat \"$stub/count\")\" ] && k=$(cat \"$stub/count\")\n"
              "pwd >\"$stub/cwd\"\n"
              "dir=. prev= line=tarvo\n"
              "for a in \"$@\"; do\n"
              "  [ \"$prev\" = --dir ] && dir=$a\n"
              "  case $a in --dir=*) dir=${a#--dir=} ;; esac\n"
              "  prev=$a line=\"$line|$a\"\n"
              "done\n"
              "echo \"$line\" >>\"$stub/log\"\n"
              "[ -f \"$stub/handoff.$k\" ] && cp \"$stub/handoff.$k\" \"$dir/HMTMP.BAT\"\n"
              "exit \"$(cat \"$stub/code.$k\")\"\n",
              true);
    writeFile(stub_ / "shell", "#!/bin/sh\necho \"shell|$(pwd)\" >>'" + log().string() + "'\n", true);
  }

  fs::path log() const { return stub_ / "log"; }

  Finished run(const std::vector<Round>& rounds, const std::vector<std::string>& options = {},
               std::optional<fs::path> cwd = std::nullopt) {
    for (const auto& entry : fs::directory_iterator(stub_))
      if (entry.path().filename() != "tarvo" && entry.path().filename() != "shell")
        fs::remove(entry.path());
    writeFile(stub_ / "count", std::to_string(rounds.size()));
    for (size_t i = 0; i < rounds.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      writeFile(stub_ / ("code." + n), std::to_string(rounds[i].code));
      if (rounds[i].handoff) {
        std::string text = *rounds[i].handoff;
        for (size_t at; (at = text.find("@LOG@")) != std::string::npos;)
          text.replace(at, 5, log().string());
        writeFile(stub_ / ("handoff." + n), text);
      }
    }
    std::vector<std::string> argv{kHmenue};
    argv.insert(argv.end(), options.begin(), options.end());
    return runProgram(argv, cwd.value_or(work_),
                      {"TARVO=" + (stub_ / "tarvo").string(), "SHELL=" + (stub_ / "shell").string()});
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(log()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir tmp_;
  fs::path stub_ = tmp_.root() / "stub", work_ = tmp_.root() / "work";
};

TEST_F(OuterLoop, EndsOrGoesOnByExitCode) {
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
      {"empty hand-off restarts", {{0, ""}, {1}}, 0, {"tarvo", "tarvo"}, ""},
      {"no hand-off file", {{0}}, 1, {"tarvo"}, "no HMTMP.BAT"},
      {"an old hand-off never runs twice",
       {{0, "echo ran >>@LOG@\r\n"}, {0}}, 1, {"tarvo", "ran", "tarvo"}, "no HMTMP.BAT"},
      {"instant returns stop the loop",
       {{0, ""}}, 1, {"tarvo", "tarvo", "tarvo", "tarvo", "tarvo"}, "five times"},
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
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "ran", "tarvo"}));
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
    EXPECT_EQ(logLines(), (std::vector<std::string>{tarvoLine, w, tarvoLine}));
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
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "shell|" + work_.string(), "tarvo"}));
  EXPECT_EQ(f.out, "======   zur\xC3\xBC" "ck zum VIRIZUDIDE mit EXIT !   ======\n");

  // Anything else, however close, runs as commands.
  f = run({{0, kShellHandoff.substr(0, kShellHandoff.size() - 2)}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "tarvo"}));
}

TEST_F(OuterLoop, InterruptEndsTheCommandsNotTheLoop) {
  // Signal the whole process group, as Ctrl+C in a terminal does.
  Finished f = run({{0, "kill -INT 0\r\necho after >>@LOG@\r\n"}, {1}});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tarvo", "tarvo"}));
}

}  // namespace
}  // namespace tarvo::launcher::test
