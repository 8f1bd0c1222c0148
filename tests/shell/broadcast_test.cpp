// Broadcasts as the shell's input loop delivers them: shown over a screen
// that waits for a command, dropped while another dialog is open.
#include <gtest/gtest.h>

#include <optional>

#include "device/display.h"
#include "device/netware.h"
#include "platform/netware.h"
#include "platform/speaker.h"
#include "shelltest.h"
#include "shell/dialogs.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace tarvo::shell {
namespace {

platform::MachineConfig networked() {
  platform::MachineConfig c;
  platform::NetWareConfig n;
  n.server = "FS";
  n.version = 311;
  n.connection = 1;
  c.netware = n;
  return c;
}

class BroadcastMachine : public test::ShellMachine {
 public:
  BroadcastMachine() : ShellMachine(networked()) {
    sh().networkPresent = device::detectNetWare();
    device::enterGraphicsMode();
    toolkit::openBaseWindow();
  }
  void broadcastAt(uint64_t delay, const char* text) {
    at(delay, [this, text] { machine().netware().queueBroadcast(text); });
  }
  // Whether the broadcast window is the dialog open at that moment.
  void lookAt(uint64_t delay, std::optional<toolkit::Rect>& seen) {
    at(delay, [&seen] {
      if (toolkit::tk().windows.dialogOpen) seen = toolkit::topWindowRect();
    });
  }
  size_t tones() {
    size_t n = 0;
    for (const auto& change : machine().speaker().changes())
      if (change.frequency == 600) ++n;
    return n;
  }
  // A run still waiting after a minute ends with 99 instead of hanging.
  void guard() {
    at(60'000'000, [this] { machine().requestExit(99); });
  }
};

TEST(ShellBroadcast, ShownWhileTheLoopWaitsAndTheLoopGoesOn) {
  BroadcastMachine m;
  std::optional<toolkit::Rect> seen;
  m.broadcastAt(100'000, "Bitte alle abmelden");
  m.lookAt(700'000, seen);
  m.pressAt(800'000, "Enter");
  m.at(1'200'000, [&m] { m.machine().keyboard().hostType('x'); });
  m.guard();
  // The loop returns 0 after the window; the next call takes the key.
  EXPECT_EQ(test::ShellMachine::exitCodeOf([] {
              EXPECT_EQ(toolkit::readCommand(), 0);
              EXPECT_EQ(toolkit::readCommand(), 'x');
            }),
            std::nullopt);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->left, 160);
  EXPECT_EQ(seen->top, 160);
  EXPECT_EQ(m.tones(), 1u);
  EXPECT_EQ(m.machine().netware().queuedBroadcasts(), 0u);
}

TEST(ShellBroadcast, ArrivingWhileTheHelpDialogIsOpenItIsDropped) {
  BroadcastMachine m;
  std::optional<toolkit::Rect> seen;
  m.broadcastAt(200'000, "Hallo");
  m.lookAt(700'000, seen);
  m.pressAt(800'000, "Enter");
  m.guard();
  EXPECT_EQ(test::ShellMachine::exitCodeOf(showHelp), std::nullopt);
  ASSERT_TRUE(seen);
  EXPECT_NE(seen->left, 160) << "the broadcast window opened over the help dialog";
  EXPECT_EQ(m.tones(), 0u);
  EXPECT_EQ(m.machine().netware().queuedBroadcasts(), 0u) << "the message was not fetched";
  EXPECT_EQ(toolkit::tk().windows.dialogOpen, 0);
}

}  // namespace
}  // namespace tarvo::shell
