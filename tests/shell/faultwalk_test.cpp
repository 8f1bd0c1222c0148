// Every write path of the shell walked through every failure point of a
// failing disk: the Nth change of a file fails, for each N the path reaches
// and each kind of failure. Whatever fails, every file is as it was or
// wholly new, and the shell ends with 0 only with the whole hand-off.
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "menurecords.h"
#include "platform/dac.h"
#include "platform/mousedriver.h"
#include "shell/mainscreen.h"
#include "shelltest.h"

namespace tarvo::shell {
namespace {

constexpr uint64_t kSecond = 1'000'000;
const std::string kWordHandoff = "cd \\word\r\nword\r\n";
const std::string kSettings("\x0A\x05\x32\x32", 4);

using Files = std::map<std::string, std::optional<std::string>>;  // nullopt: no such file

const std::string kMenu = test::menuFile({{"Word", "W", "Text", 0, "cd \\word\r\nword"}});
const std::string kTwoEntries =
    test::menuFile({{"Word", "W", "Text", 0, "cd \\word\r\nword"}, {"Werkzeuge", "k", "Helfer", 1, ""}});
const std::string kSubmenu = test::menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}});

// A way through the shell that writes files; the keys end with F10, which
// leaves the shell wherever a failure left the user.
struct WritePath {
  const char* name;
  Files before;  // besides the palettes
  std::vector<std::pair<uint64_t, const char*>> keys;  // time, key name
  // What a save changes, all of it or nothing.
  Files saved;
  // The hand-off expected with exit 0.
  std::string handoff;
  // Another outcome as whole as `saved`, where a failure earlier on leaves
  // the user something else to save.
  Files savedInstead = {};
};

const std::string kShellText =
    "@echo off\r\necho ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\nCOMMAND.COM\r\n";

const std::vector<WritePath>& writePaths() {
  static const std::vector<WritePath> paths = {
      {"a program entry hands off",
       {{"HMENUE.INI", kMenu}, {"TARVO.INI", kSettings}},
       {{3 * kSecond, "w"}, {8 * kSecond, "F10"}},
       {},
       kWordHandoff},
      {"the DOS shell hands off",
       {{"HMENUE.INI", kMenu}, {"TARVO.INI", kSettings}},
       {{3 * kSecond, "F4"}, {8 * kSecond, "F10"}},
       {},
       kShellText},
      // Screen saver settings: "Kreise", OK.
      {"the saver settings are saved",
       {{"HMENUE.INI", kMenu}, {"TARVO.INI", kSettings}},
       {{3 * kSecond, "F7"}, {4 * kSecond, "k"}, {5 * kSecond, "Esc"}, {6 * kSecond, "F7"},
        {7 * kSecond, "k"}, {8 * kSecond, "Enter"}, {14 * kSecond, "F10"}},
       {{"TARVO.INI", std::string("\x0A\x02\x32\x32", 4)}},
       ""},
      // Mouse settings: one step faster across, OK.
      {"the mouse settings are saved",
       {{"HMENUE.INI", kMenu}, {"TARVO.INI", kSettings}},
       {{3 * kSecond, "F6"}, {4 * kSecond, "click 390 200"}, {5 * kSecond, "Enter"}, {12 * kSecond, "F10"}},
       {{"TARVO.INI", std::string("\x0A\x05\x33\x32", 4)}},
       ""},
      // Palette editor: colour 0 chosen, one step more red, OK.
      {"the user palette is saved",
       {{"HMENUE.INI", kMenu}, {"TARVO.INI", kSettings}},
       {{3 * kSecond, "F9"}, {4 * kSecond, "click 180 160"}, {5 * kSecond, "click 343 290"}, {6 * kSecond, "Enter"},
        {12 * kSecond, "F10"}},
       {{"ANWENDER.PAL", [] {
          std::string bytes = test::ShellMachine::paletteBytes(2);
          bytes[2] = char(bytes[2] + 1);
          return bytes;
        }()}},
       "",
       // The user palette could not be read at start: the BIOS colours were
       // on screen, and they are what the user changed and saved.
       {{"ANWENDER.PAL", [] {
          std::string bytes(reinterpret_cast<const char*>(platform::kDefaultDac), 767);
          bytes[2] = char(bytes[2] + 1);
          return bytes;
        }()}}},
      // The setup editor deletes the first entry, so the submenu moves from
      // position 1 to 0, and saves.
      {"the menu is saved",
       {{"HMENUE.INI", kTwoEntries}, {"UNTER1.INI", kSubmenu}, {"TARVO.INI", kSettings}},
       {{3 * kSecond, "F2"}, {5 * kSecond, "l"}, {7 * kSecond, "Enter"}, {14 * kSecond, "F10"}},
       {{"HMENUE.INI", test::menuFile({{"Werkzeuge", "k", "Helfer", 1, ""}})},
        {"UNTER0.INI", kSubmenu},
        {"UNTER1.INI", std::nullopt}},
       ""},
  };
  return paths;
}

struct Outcome {
  std::optional<int> exitCode;
  uint32_t changes = 0;
  uint32_t reads = 0;
};

Outcome runPath(const WritePath& path, const platform::DiskFault& fault,
                const std::function<void(test::ShellMachine&, std::optional<int>)>& check) {
  platform::MachineConfig config;
  config.diskFault = fault;
  test::ShellMachine m(config);
  m.writeSystemFiles();
  m.writeHost("NORMAL.PAL", test::ShellMachine::paletteBytes(3));
  for (const auto& [name, bytes] : path.before)
    if (bytes) m.writeHost(name, *bytes);
  for (const auto& [at, key] : path.keys) {
    unsigned x = 0, y = 0;
    if (std::sscanf(key, "click %u %u", &x, &y) == 2) {
      m.at(at, [&m, x, y] {
        m.machine().mouse().hostPlacePointer(uint16_t(x), uint16_t(y));
        m.machine().mouse().hostButtons(1);
      });
      m.at(at + 40'000, [&m] { m.machine().mouse().hostButtons(0); });
    } else {
      m.pressAt(at, key);
    }
  }
  // Should a failure leave a window waiting (the system-file error wants
  // Enter), Esc, Enter and F10 again end it.
  for (uint64_t at = 20; at < 44; at += 6) {
    m.pressAt(at * kSecond, "Esc");
    m.pressAt((at + 2) * kSecond, "Enter");
    m.pressAt((at + 4) * kSecond, "F10");
  }
  // A shell still running then is stuck: it ends with 99, which fails the walk.
  m.at(60 * kSecond, [&m] { m.machine().requestExit(99); });
  Outcome outcome;
  outcome.exitCode = test::ShellMachine::exitCodeOf([] { runShell(); });
  outcome.changes = m.machine().dos().files().changes();
  outcome.reads = m.machine().dos().files().reads();
  check(m, outcome.exitCode);
  return outcome;
}

// What the walk asks of every run: the files and the exit code.
void expectWholeFiles(const WritePath& path, test::ShellMachine& m, std::optional<int> exitCode) {
  ASSERT_TRUE(exitCode.has_value());
  // Exit 0 only with the whole hand-off; leaving with 1 hands nothing over.
  const auto handoff = m.readHost("HMTMP.BAT");
  if (*exitCode == 0) {
    EXPECT_EQ(handoff, path.handoff);
  } else {
    EXPECT_EQ(*exitCode, 1);
    EXPECT_TRUE(!handoff || handoff->empty());
  }
  EXPECT_EQ(m.readHost("STANDARD.PAL"), test::ShellMachine::paletteBytes(1));
  EXPECT_EQ(m.readHost("NORMAL.PAL"), test::ShellMachine::paletteBytes(3));
  if (!path.saved.count("ANWENDER.PAL")) {
    EXPECT_EQ(m.readHost("ANWENDER.PAL"), test::ShellMachine::paletteBytes(2));
  }
  // The files a save changes: all as before, or all as saved.
  Files now, before;
  for (const auto& [name, bytes] : path.saved) {
    now[name] = m.readHost(name);
    const auto b = path.before.find(name);
    before[name] = b != path.before.end()  ? b->second
                   : name == "ANWENDER.PAL" ? std::optional<std::string>(test::ShellMachine::paletteBytes(2))
                                            : std::nullopt;
  }
  auto describe = [](const Files& files) {
    std::string text;
    for (const auto& [name, bytes] : files)
      text += name + (bytes ? "=" + std::to_string(bytes->size()) + "B:" + bytes->substr(0, 6) : "=none") + " ";
    return text;
  };
  EXPECT_TRUE(now == before || now == path.saved || (!path.savedInstead.empty() && now == path.savedInstead))
      << "a save left its files half done: " << describe(now) << "instead of " << describe(before) << "or "
      << describe(path.saved);
  for (const auto& [name, bytes] : path.before)
    if (!path.saved.count(name)) {
      EXPECT_EQ(m.readHost(name), bytes) << name;
    }
  // A clean-up that fails after a save may leave a parked old copy
  // (".$$$", ".$$O"), never anything else.
  for (const std::string& name : m.hostFiles()) {
    const bool parkedCopy = name.size() > 4 && (name.ends_with(".$$$") || name.ends_with(".$$O"));
    EXPECT_TRUE(path.before.count(name) || path.saved.count(name) || name == "STANDARD.PAL" ||
                name == "ANWENDER.PAL" || name == "NORMAL.PAL" || name == "HMTMP.BAT" || (parkedCopy && now == path.saved))
        << "left behind: " << name;
  }
}

TEST(FaultWalk, EveryFileIsAsBeforeOrWhollyNewAndZeroComesWithTheWholeHandOff) {
  size_t walked = 0;
  for (const WritePath& path : writePaths()) {
    for (const auto kind : {platform::DiskFaultKind::DiskFull, platform::DiskFaultKind::IoError,
                            platform::DiskFaultKind::AccessDenied}) {
      for (uint32_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << path.name << ", change " << n << " fails as " << int(kind));
        const Outcome outcome = runPath(path, {n, kind}, [&](test::ShellMachine& m, std::optional<int> exitCode) {
          expectWholeFiles(path, m, exitCode);
        });
        if (outcome.changes < n) break;  // the walk has passed the last change
        ++walked;
      }
    }
  }
  RecordProperty("failurePoints", int(walked));
  EXPECT_GT(walked, 20u);
}

// The same ways with each open or read of a file failing in turn.
TEST(FaultWalk, AFailedReadLeavesEveryFileAsBeforeOrWhollyNew) {
  size_t walked = 0;
  for (const WritePath& path : writePaths()) {
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << path.name << ", read " << n << " fails");
      const Outcome outcome =
          runPath(path, {n, platform::DiskFaultKind::ReadError},
                  [&](test::ShellMachine& m, std::optional<int> exitCode) { expectWholeFiles(path, m, exitCode); });
      if (outcome.reads < n) break;
      ++walked;
    }
  }
  RecordProperty("failurePoints", int(walked));
  EXPECT_GT(walked, 20u);
}

}  // namespace
}  // namespace tarvo::shell
