// Random keys, clicks, moves and waits across every screen, for a number of
// seeds (TARVO_SOAK_SEEDS, 8 unless set): whatever the user does, exit 0
// comes only with a whole hand-off, the menu files change only through a
// save, and back in the main menu the pointer's hide counter, the window
// stack and the zone levels are as the main menu left them at the start.
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "menurecords.h"
#include "platform/mousedriver.h"
#include "shell/mainscreen.h"
#include "shelltest.h"
#include "toolkit/toolkit.h"

namespace tarvo::shell {
namespace {

constexpr uint64_t kMs = 1'000;

struct State {
  uint16_t topIndex, stopLevel, dialogOpen, zoneTop;
  int hideCounter;
  bool operator==(const State&) const = default;
};

State stateNow(platform::Machine& machine) {
  const toolkit::Toolkit& t = toolkit::tk();
  return {t.windows.topIndex, t.windows.stopLevel, t.windows.dialogOpen, t.zones.zoneTop,
          machine.mouse().hideCounter()};
}

std::ostream& operator<<(std::ostream& out, const State& s) {
  return out << "windows " << s.topIndex << " stop " << s.stopLevel << " dialog " << s.dialogOpen << " zones "
             << s.zoneTop << " hidden " << s.hideCounter;
}

const std::vector<test::Record> kMenu = {
    {"Word", "W", "Textverarbeitung", 0, "cd \\word\r\nword"},
    {"Werkzeuge", "k", "Kleine Helfer", 1, ""},
    {"Quiz", "Q", "Spiel", 0, "quiz"},
};
const std::vector<test::Record> kSubmenu = {{"Tool", "T", "Werkzeug", 0, "tool"}};

unsigned seedCount() {
  const char* text = std::getenv("TARVO_SOAK_SEEDS");
  return text ? unsigned(std::strtoul(text, nullptr, 10)) : 8u;
}

TEST(Soak, RandomInputKeepsTheShellWhole) {
  // Keys that reach every window but the DOS shell and the setup editor,
  // whose ways out the homing below cannot know.
  const char* const keys[] = {"F1", "F3", "F5", "F6", "F7", "F8", "F9", "Esc", "Enter", "Up", "Down", "Left",
                              "Right", "Tab", "k", "t", "a", "s", "u", "l", "p", "z", "1", "Backspace"};
  const std::string shellText =
      "@echo off\r\necho ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\nCOMMAND.COM\r\n";
  const unsigned seeds = seedCount();
  size_t events = 0, homed = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    test::ShellMachine m;
    m.writeSystemFiles();
    m.writeHost("TARVO.INI", std::string("\x01\x03\x08\x10", 4));  // the saver after a minute
    m.writeHost("HMENUE.INI", test::menuFile(kMenu));
    m.writeHost("UNTER1.INI", test::menuFile(kSubmenu));

    std::optional<State> atStart, atEnd;
    m.at(2'000 * kMs, [&] { atStart = stateNow(m.machine()); });
    uint64_t at = 2'100 * kMs;
    for (int i = 0; i < 60; ++i, ++events) {
      at += 50 * kMs + below(1'500) * kMs;
      if (below(40) == 0) at += 65'000 * kMs;  // long enough for the saver
      switch (below(4)) {
        case 0:
        case 1:
          m.pressAt(at - m.machine().now(), keys[below(std::size(keys))]);
          break;
        case 2: {
          const uint16_t x = uint16_t(below(640)), y = uint16_t(below(480));
          m.at(at - m.machine().now(), [&m, x, y] {
            m.machine().mouse().hostPlacePointer(x, y);
            m.machine().mouse().hostButtons(1);
          });
          m.at(at + 40 * kMs - m.machine().now(), [&m] { m.machine().mouse().hostButtons(0); });
          break;
        }
        default: {
          const int dx = int(below(41)) - 20, dy = int(below(41)) - 20;
          m.at(at - m.machine().now(), [&m, dx, dy] { m.machine().mouse().hostMotion(dx, dy); });
          break;
        }
      }
    }
    // Home: every window of the pool closes on Esc or Enter.
    for (const char* key : {"Esc", "Esc", "Enter", "Esc", "Esc"}) m.pressAt((at += 3'000 * kMs) - m.machine().now(), key);
    m.at((at += 3'000 * kMs) - m.machine().now(), [&] { atEnd = stateNow(m.machine()); });
    m.pressAt((at += 1'000 * kMs) - m.machine().now(), "F10");

    const std::optional<int> code = test::ShellMachine::exitCodeOf([] { runShell(); });
    ASSERT_TRUE(code.has_value());
    const auto handoff = m.readHost("HMTMP.BAT");
    if (*code == 0) {
      EXPECT_TRUE(handoff == "cd \\word\r\nword\r\n" || handoff == "quiz\r\n" || handoff == "tool\r\n" ||
                  handoff == shellText)
          << (handoff ? *handoff : "(none)");
    } else {
      EXPECT_EQ(*code, 1);
      EXPECT_TRUE(!handoff || handoff->empty());
    }
    EXPECT_EQ(m.readHost("HMENUE.INI"), test::menuFile(kMenu));
    EXPECT_EQ(m.readHost("UNTER1.INI"), test::menuFile(kSubmenu));
    ASSERT_TRUE(atStart.has_value());
    // A run that handed over before the end has no end state to compare.
    if (atEnd) {
      ++homed;
      EXPECT_EQ(*atEnd, *atStart);
    }
  }
  RecordProperty("events", int(events));
  RecordProperty("homed", int(homed));
}

}  // namespace
}  // namespace tarvo::shell
