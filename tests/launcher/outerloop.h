// The outer loop `hmenue`, run for real against a stand-in tarvo that logs
// each start, leaves a chosen HMTMP.BAT and exits with a chosen code.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "process.h"

namespace tarvo::launcher::test {

inline const std::string kHmenue = TARVO_SOURCE_DIR "/launcher/hmenue";
// The shell hand-off, byte for byte (0x81 is the CP437 u umlaut).
inline const std::string kShellHandoff =
    "@echo off\r\necho ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\nCOMMAND.COM\r\n";

struct Round {
  int code;
  std::optional<std::string> handoff = std::nullopt;  // left as HMTMP.BAT; @LOG@ stands for the log's path
  int signal = 0;  // sent to the loop before the stand-in ends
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
              // The broadcast holder of a round is the real one when a test asks for it.
              "if [ \"${1-}\" = --hold-broadcasts ]; then\n"
              "  [ -n \"${TARVO_HOLDER:-}\" ] && exec \"$TARVO_HOLDER\" \"$@\"\n"
              "  exit 0\n"
              "fi\n"
              "n=$(( $(cat \"$stub/round\" 2>/dev/null || echo 0) + 1 ))\n"
              "echo \"$n\" >\"$stub/round\"\n"
              "k=$n; [ \"$n\" -gt \"$(cat \"$stub/count\")\" ] && k=$(cat \"$stub/count\")\n"
              "pwd >\"$stub/cwd\"\n"
              "dir=. prev= line=tarvo\n"
              "for a in \"$@\"; do\n"
              "  [ \"$prev\" = --dir ] && dir=$a\n"
              "  case $a in --dir=*) dir=${a#--dir=} ;; broadcasts=*) cp -- \"${a#broadcasts=}\" \"$stub/held.$n\" ;; esac\n"
              "  prev=$a line=\"$line|$a\"\n"
              "done\n"
              "echo \"$line\" >>\"$stub/log\"\n"
              "[ -f \"$stub/handoff.$k\" ] && cp -- \"$stub/handoff.$k\" \"$dir/HMTMP.BAT\"\n"
              "[ -f \"$stub/signal.$k\" ] && kill -\"$(cat \"$stub/signal.$k\")\" \"$PPID\"\n"
              "exit \"$(cat \"$stub/code.$k\")\"\n",
              true);
    writeFile(stub_ / "shell", "#!/bin/sh\necho \"shell|$(pwd)\" >>'" + log().string() + "'\n", true);
  }

  fs::path log() const { return stub_ / "log"; }

  Finished run(const std::vector<Round>& rounds, const std::vector<std::string>& options = {},
               std::optional<fs::path> cwd = std::nullopt, const std::string& hmenue = kHmenue,
               const std::vector<std::string>& env = {},
               const std::vector<std::string>& before = {}) {  // argv before hmenue's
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
      if (rounds[i].signal) writeFile(stub_ / ("signal." + n), std::to_string(rounds[i].signal));
    }
    std::vector<std::string> argv = before;
    argv.push_back(hmenue);
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> environment{"TARVO=" + (stub_ / "tarvo").string(),
                                         "SHELL=" + (stub_ / "shell").string(),
                                         std::string("TARVO_RUN=") + TARVO_RUN_BINARY};
    environment.insert(environment.end(), env.begin(), env.end());
    return runProgram(argv, cwd.value_or(work_), environment);
  }

  // How the stand-in logs a start after a round of commands.
  std::string again() const { return "tarvo|--set|textscreen=" + (work_ / "LASTSCRN.TXT").string(); }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(log()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir tmp_;
  fs::path stub_ = tmp_.root() / "stub", work_ = tmp_.root() / "work";
};

}  // namespace tarvo::launcher::test
