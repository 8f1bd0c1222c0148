// Every write path of the shell walked through every failure point of a
// failing disk: the Nth change of a file fails, for each N the path reaches
// and each kind of failure. Whatever fails, every file is as it was or
// wholly new, and the shell ends with 0 only with the whole hand-off.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "menurecords.h"
#include "shell/mainscreen.h"
#include "shelltest.h"

namespace tarvo::shell {
namespace {

constexpr uint64_t kSecond = 1'000'000;
const std::string kWordHandoff = "cd \\word\r\nword\r\n";
const std::string kSettings("\x0A\x05\x32\x32", 4);

// A way through the shell that writes a file; the keys end with F10, which
// leaves the shell wherever a failure left the user.
struct WritePath {
  const char* name;
  std::vector<std::pair<uint64_t, const char*>> keys;  // time, key name
  // The files the path may replace, each with the one new content allowed.
  std::map<std::string, std::string> newFiles;
  // The hand-off expected with exit 0, if the path hands one over.
  std::optional<std::string> handoff;
};

const std::vector<WritePath>& writePaths() {
  static const std::vector<WritePath> paths = {
      {"a program entry hands off", {{3 * kSecond, "w"}, {8 * kSecond, "F10"}}, {}, kWordHandoff},
      {"the DOS shell hands off", {{3 * kSecond, "F4"}, {8 * kSecond, "F10"}}, {}, std::nullopt},
      // Screen saver settings: "Kreise", one minute more, OK.
      {"the saver settings are saved",
       {{3 * kSecond, "F7"}, {4 * kSecond, "k"}, {5 * kSecond, "Esc"}, {6 * kSecond, "F7"},
        {7 * kSecond, "k"}, {8 * kSecond, "Enter"}, {14 * kSecond, "F10"}},
       {{"TARVO.INI", std::string("\x0A\x02\x32\x32", 4)}},
       std::nullopt},
  };
  return paths;
}

struct Outcome {
  std::optional<int> exitCode;
  uint32_t changes = 0;
};

Outcome runPath(const WritePath& path, const platform::DiskFault& fault,
                const std::function<void(test::ShellMachine&, std::optional<int>)>& check) {
  platform::MachineConfig config;
  config.diskFault = fault;
  test::ShellMachine m(config);
  m.writeSystemFiles();
  m.writeHost("HMENUE.INI", test::menuFile({{"Word", "W", "Text", 0, "cd \\word\r\nword"}}));
  for (const auto& [at, key] : path.keys) m.pressAt(at, key);
  // Should a failure leave a dialog waiting, F10 again and Enter end it.
  m.pressAt(20 * kSecond, "Enter");
  m.pressAt(21 * kSecond, "F10");
  Outcome outcome;
  outcome.exitCode = test::ShellMachine::exitCodeOf([] { runShell(); });
  outcome.changes = m.machine().dos().files().changes();
  check(m, outcome.exitCode);
  return outcome;
}

TEST(FaultWalk, EveryFileIsAsBeforeOrWhollyNewAndZeroComesWithTheWholeHandOff) {
  const std::string menu = test::menuFile({{"Word", "W", "Text", 0, "cd \\word\r\nword"}});
  const std::string shellText =
      "@echo off\r\necho ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\nCOMMAND.COM\r\n";
  size_t walked = 0;
  for (const WritePath& path : writePaths()) {
    for (const auto kind : {platform::DiskFaultKind::DiskFull, platform::DiskFaultKind::IoError,
                            platform::DiskFaultKind::AccessDenied}) {
      for (uint32_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << path.name << ", change " << n << " fails as " << int(kind));
        const Outcome outcome = runPath(path, {n, kind}, [&](test::ShellMachine& m, std::optional<int> exitCode) {
          ASSERT_TRUE(exitCode.has_value());
          // Exit 0 only with the whole hand-off; leaving with 1 hands nothing over.
          const auto handoff = m.readHost("HMTMP.BAT");
          if (*exitCode == 0) {
            EXPECT_EQ(handoff, path.handoff ? *path.handoff : shellText);
          } else {
            EXPECT_EQ(*exitCode, 1);
            EXPECT_TRUE(!handoff || handoff->empty());
          }
          EXPECT_EQ(m.readHost("HMENUE.INI"), menu);
          EXPECT_EQ(m.readHost("STANDARD.PAL"), test::ShellMachine::paletteBytes(1));
          EXPECT_EQ(m.readHost("ANWENDER.PAL"), test::ShellMachine::paletteBytes(2));
          const auto settings = m.readHost("TARVO.INI");
          const auto changed = path.newFiles.find("TARVO.INI");
          if (changed == path.newFiles.end() || settings != changed->second) {
            EXPECT_EQ(settings, kSettings);
          }
          for (const std::string& name : m.hostFiles())
            EXPECT_TRUE(name == "HMENUE.INI" || name == "STANDARD.PAL" || name == "ANWENDER.PAL" ||
                        name == "TARVO.INI" || name == "HMTMP.BAT")
                << "left behind: " << name;
        });
        if (outcome.changes < n) break;  // the walk has passed the last change
        ++walked;
      }
    }
  }
  RecordProperty("failurePoints", int(walked));
  EXPECT_GT(walked, 20u);
}

}  // namespace
}  // namespace tarvo::shell
