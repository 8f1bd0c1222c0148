#include "toolkit/input.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "device/keyboard.h"
#include "device/netware.h"
#include "platform/keyboard.h"
#include "platform/mousedriver.h"
#include "platform/netware.h"
#include "toolkit/clock.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "toolkittest.h"

namespace tarvo::toolkit {
namespace {

using platform::ScanKey;

constexpr ScanKey kF1{0x3B}, kF2{0x3C}, kF3{0x3D}, kF4{0x3E}, kF5{0x3F}, kF6{0x40}, kF7{0x41}, kF8{0x42},
    kF9{0x43}, kF10{0x44}, kEnter{0x1C};
constexpr uint64_t kSecond = 1'000'000;

// What the fake services saw.
struct HookLog {
  std::vector<std::string> calls;
  std::vector<uint64_t> saverTimes;  // machine time at each saver start
  std::string broadcast;
  uint16_t idleMinutes = 1;
  bool idleMinutesUnset = false;    // answer with the toolkit's default instead
  std::function<void()> onSaver;    // what a saver run does besides being logged
  std::function<void()> onUtility;  // what a utility window does besides being logged
};

// Public throughout, for the input tables' lambdas.
class InputTest : public ToolkitTest {
 public:
  explicit InputTest(const platform::MachineConfig& config = defaultConfig()) : ToolkitTest(config) { current = this; }
  ~InputTest() override { current = nullptr; }

  platform::Keyboard& keyboard() { return machine_.keyboard(); }
  void tap(ScanKey key) {
    keyboard().hostKeyDown(key);
    keyboard().hostKeyUp(key);
  }
  void type(uint8_t character) { keyboard().hostType(character); }
  void later(uint64_t microseconds, std::function<void()> what) {
    machine_.scheduleTimer(machine_.now() + microseconds, std::move(what));
  }
  void holdButtonAt(uint16_t x, uint16_t y) {
    machine_.mouse().hostPlacePointer(x, y);
    machine_.mouse().hostButtons(1);
  }
  // Starts the next whole second plus 100 ms, so that the idle timer's
  // start second is known; returns that second.
  uint64_t alignToSecond() {
    const uint64_t second = machine_.now() / kSecond + 1;
    machine_.waitUntil(second * kSecond + 100'000);
    return second;
  }

  // Runs `loop` with a key '!' typed at `deadline` (machine time), which
  // ends a loop that would otherwise wait for ever; afterwards the deadline
  // has passed and its key is gone.
  uint16_t runUntil(uint16_t (*loop)(), uint64_t deadline) {
    later(deadline - machine_.now(), [this] { type('!'); });
    const uint16_t code = loop();
    if (machine_.now() <= deadline) machine_.waitUntil(deadline + 1'000);
    while (device::readKey() != 0) {
    }
    return code;
  }

  // Fake hooks.
  static void logCall(const char* name) {
    current->log_.calls.push_back(name);
    if (current->log_.onUtility) current->log_.onUtility();
  }
  static void closeAsUtility() {
    current->toolkit_.lastLookup.left = 100;
    current->toolkit_.lastLookup.enabled = 0;
  }
  struct FakeUtilities final : UtilityServices {
    void runNetworkInfo() override { logCall("network"); }
    void runMouseSettings() override { logCall("mouse"); }
    void runSaverSettings() override { logCall("saver settings"); }
    void runSystemInfo() override { logCall("system"); }
    void runPaletteEditor() override { logCall("palette"); }
    void runScreenSaver() override {
      HookLog& log = current->log_;
      log.saverTimes.push_back(current->machine_.now());
      if (log.onSaver) log.onSaver();
    }
    void runBroadcastWindow() override {
      current->log_.calls.push_back("broadcast");
      const char* text = device::dev().netware.info.broadcastText;
      current->log_.broadcast = text ? text : "";
    }
    uint16_t idleMinutes() override {
      return current->log_.idleMinutesUnset ? UtilityServices::idleMinutes() : current->log_.idleMinutes;
    }
  };
  void installFakeHooks() { toolkit_.utilities = &fakeUtilities_; }
  FakeUtilities fakeUtilities_;

  // A zone drawn as a plain colour-5 field, so that a pressed look shows.
  void plainZone(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t key) {
    device::fillBoxRaw(left, top, right, bottom, 5);
    registerZone(left, top, right, bottom, 0, key);
  }
  // Samples one pixel every 10 ms, `count` times from now.
  void samplePixel(uint16_t x, uint16_t y, int count) {
    for (int i = 0; i < count; ++i) later(uint64_t(i) * 10'000, [this, x, y] { samples_.push_back(colourAt(x, y)); });
  }

  static inline thread_local InputTest* current = nullptr;
  HookLog log_;
  std::vector<uint8_t> samples_;
};

uint16_t dialogLoop() {
  uint32_t idleStart = idleSeconds();
  uint16_t code = 0;
  while ((code = pollDialogInput(idleStart)) == 0) {
  }
  return code;
}

TEST_F(InputTest, KeyTypedBeforeTheCallIsDropped) {
  type('a');
  type('b');
  EXPECT_EQ(readCommand(), 'b');
  type('c');
  later(5'000, [this] { type('d'); });
  EXPECT_EQ(readCommand(), 'd');
}

// The saver's start, in whole seconds after the loop began: motion of at
// least 10 mickeys (11 left or up) at 30 s restarts the timer.
TEST_F(InputTest, ScreenSaverStartsAtTheIdleLimit) {
  struct Case {
    const char* name;
    uint16_t (*loop)();
    int dx, dy;
    uint16_t idleMinutes;  // 0: no idleMinutes hook
    uint64_t saverSecond;
  } cases[] = {
      {"no input", readCommand, 0, 0, 1, 60},
      {"9 mickeys right", readCommand, 9, 0, 1, 60},
      {"10 mickeys right", readCommand, 10, 0, 1, 90},
      {"10 mickeys up", readCommand, 0, -10, 1, 60},
      {"11 mickeys up", readCommand, 0, -11, 1, 90},
      {"10 mickeys down", readCommand, 0, 10, 1, 90},
      {"idleMinutes 2", readCommand, 0, 0, 2, 120},
      {"idleMinutes unset", readCommand, 0, 0, 0, 60},
      {"dialog, no input", dialogLoop, 0, 0, 1, 60},
      {"dialog, 9 mickeys right", dialogLoop, 9, 0, 1, 60},
      {"dialog, 11 mickeys left", dialogLoop, -11, 0, 1, 90},
      {"dialog, idleMinutes 3", dialogLoop, 0, 0, 3, 180},
  };
  installFakeHooks();
  log_.onSaver = [this] { type('q'); };  // the saver ends on a key, which it swallows; this one ends the loop
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.saverTimes.clear();
    log_.idleMinutes = c.idleMinutes;
    log_.idleMinutesUnset = c.idleMinutes == 0;
    const uint64_t start = alignToSecond();
    if (c.dx || c.dy) later(30 * kSecond, [this, c] { machine_.mouse().hostMotion(c.dx, c.dy); });
    EXPECT_EQ(runUntil(c.loop, (start + c.saverSecond + 2) * kSecond), 'q');
    ASSERT_EQ(log_.saverTimes.size(), 1u);
    const uint64_t limit = (start + c.saverSecond) * kSecond;
    EXPECT_GE(log_.saverTimes[0], limit);
    EXPECT_LT(log_.saverTimes[0], limit + 5'000);
  }
}

TEST_F(InputTest, SaverRunRestartsTheIdleTimer) {
  installFakeHooks();
  log_.onSaver = [this] {
    if (log_.saverTimes.size() == 1) machine_.pause(5 * kSecond);
    else type('q');
  };
  for (uint16_t (*loop)() : {readCommand, dialogLoop}) {
    log_.saverTimes.clear();
    const uint64_t start = alignToSecond();
    EXPECT_EQ(runUntil(loop, (start + 127) * kSecond), 'q');
    ASSERT_EQ(log_.saverTimes.size(), 2u);
    EXPECT_EQ(log_.saverTimes[1] / kSecond, start + 125);  // 60 idle, 5 saving, 60 idle
  }
}

TEST_F(InputTest, FunctionKeysAreTranslated) {
  struct Case {
    const char* name;
    std::function<void(InputTest&)> input;
    uint16_t code;
  } cases[] = {
      {"F1", [](InputTest& t) { t.tap(kF1); }, 72},
      {"F10", [](InputTest& t) { t.tap(kF10); }, 90},
      {"F2", [](InputTest& t) { t.tap(kF2); }, 1},
      {"F3", [](InputTest& t) { t.tap(kF3); }, 2},
      {"F4", [](InputTest& t) { t.tap(kF4); }, 3},
      {"typed 160", [](InputTest& t) { t.type(160); }, 72},
      {"typed 169", [](InputTest& t) { t.type(169); }, 90},
      {"typed 163", [](InputTest& t) { t.type(163); }, 3},
      {"h", [](InputTest& t) { t.type('h'); }, 'h'},
      {"Enter without a zone", [](InputTest& t) { t.tap(kEnter); }, 13},
      {"typed 170", [](InputTest& t) { t.type(170); }, 170},
      {"clicked F1 zone", [](InputTest& t) { t.plainZone(100, 100, 200, 150, 160), t.holdButtonAt(150, 120); }, 72},
      {"clicked F10 zone", [](InputTest& t) { t.plainZone(300, 100, 400, 150, 169), t.holdButtonAt(300, 100); }, 90},
      {"clicked F2 zone", [](InputTest& t) { t.plainZone(100, 200, 200, 250, 161), t.holdButtonAt(199, 249); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    later(5'000, [this, &c] { c.input(*this); });
    EXPECT_EQ(readCommand(), c.code);
    machine_.mouse().hostButtons(0);
  }
}

// The utility closes as the real ones do and the next key follows: the loop
// goes on waiting and returns that key.
TEST_F(InputTest, FunctionKeysOpenTheUtilitiesInsideTheLoop) {
  struct Case {
    const char* name;
    std::function<void(InputTest&)> input;
    const char* utility;
  } cases[] = {
      {"F5", [](InputTest& t) { t.tap(kF5); }, "network"},
      {"F6", [](InputTest& t) { t.tap(kF6); }, "mouse"},
      {"F7", [](InputTest& t) { t.tap(kF7); }, "saver settings"},
      {"F8", [](InputTest& t) { t.tap(kF8); }, "system"},
      {"F9", [](InputTest& t) { t.tap(kF9); }, "palette"},
      {"typed 168", [](InputTest& t) { t.type(168); }, "palette"},
      {"typed 164", [](InputTest& t) { t.type(164); }, "network"},
      {"clicked F9 zone", [](InputTest& t) { t.plainZone(100, 100, 200, 150, 168), t.holdButtonAt(150, 120); },
       "palette"},
  };
  installFakeHooks();
  log_.onUtility = [this] {
    closeAsUtility();
    machine_.mouse().hostButtons(0);
    later(5'000, [this] { type('q'); });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.calls.clear();
    later(5'000, [this, &c] { c.input(*this); });
    EXPECT_EQ(readCommand(), 'q');
    EXPECT_EQ(log_.calls, std::vector<std::string>{c.utility});
  }
}

TEST_F(InputTest, UtilityWindowRestartsTheIdleTimer) {
  installFakeHooks();
  log_.onUtility = [this] {
    machine_.pause(50 * kSecond);
    closeAsUtility();
  };
  log_.onSaver = [this] { type('q'); };
  const uint64_t start = alignToSecond();
  later(10 * kSecond, [this] { tap(kF9); });
  EXPECT_EQ(readCommand(), 'q');
  EXPECT_EQ(log_.calls, std::vector<std::string>{"palette"});
  ASSERT_EQ(log_.saverTimes.size(), 1u);
  EXPECT_EQ(log_.saverTimes[0] / kSecond, start + 120);  // 10 waiting, 50 in the window, 60 idle
}

// Without its hook a function key is consumed and nothing opens; as with a
// utility that refuses to open over a dialog, the loop returns 0.
TEST_F(InputTest, FunctionKeyWithoutItsUtilityReturnsZero) {
  for (ScanKey key : {kF5, kF6, kF7, kF8, kF9}) {
    SCOPED_TRACE(unsigned(key.code));
    later(5'000, [this, key] { tap(key); });
    EXPECT_EQ(readCommand(), 0);
  }
  installFakeHooks();  // a utility that returns at once, as over a dialog
  later(5'000, [this] { tap(kF9); });
  EXPECT_EQ(readCommand(), 0);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"palette"});
}

TEST_F(InputTest, DisabledZoneSwallowsItsCodeWithoutRestartingTheIdleTimer) {
  installFakeHooks();
  log_.onSaver = [this] {
    machine_.mouse().hostButtons(0);
    type('q');
  };
  plainZone(100, 100, 200, 150, 'x');
  setZoneEnabled('x', 0);
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "clicked" : "typed");
    log_.saverTimes.clear();
    samples_.clear();
    const uint64_t start = alignToSecond();
    later(40 * kSecond, [this, click] {
      if (click) holdButtonAt(150, 120);
      else type('X');
      samplePixel(150, 120, 30);
    });
    EXPECT_EQ(readCommand(), 'q');
    ASSERT_EQ(log_.saverTimes.size(), 1u);
    EXPECT_EQ(log_.saverTimes[0] / kSecond, start + 60);
    ASSERT_EQ(samples_.size(), 30u);
    EXPECT_EQ(std::count(samples_.begin(), samples_.end(), 5), 30);  // never shown pressed
  }
}

TEST_F(InputTest, HeldButtonOnAnEnabledZoneRepeatsItsCode) {
  plainZone(100, 100, 200, 150, 'x');
  holdButtonAt(150, 120);
  samplePixel(150, 120, 50);
  const uint64_t t0 = machine_.now();
  EXPECT_EQ(readCommand(), 'x');
  EXPECT_EQ(readCommand(), 'x');
  EXPECT_GE(machine_.now() - t0, 2 * 230'000u);  // two press animations
  EXPECT_GT(std::count(samples_.begin(), samples_.end(), 8), 15);  // the pressed face of scheme 0
  EXPECT_EQ(colourAt(150, 120), 5);
}

TEST_F(InputTest, EnterOnAWindowWithAnOkButton) {
  openWindow(100, 100, 400, 300, 7, 1);
  okButton(7, 0);
  ASSERT_NE(findZone(13), 0);
  const HotZone ok = toolkit_.lastLookup;
  const uint8_t raised = colourAt(uint16_t(ok.left + 5), uint16_t(ok.top + 5));
  samplePixel(uint16_t(ok.left + 5), uint16_t(ok.top + 5), 20);
  later(5'000, [this] { tap(kEnter); });
  EXPECT_EQ(readCommand(), 13);
  EXPECT_GT(std::count(samples_.begin(), samples_.end(), 8), 5);  // the pressed face of scheme 7
  EXPECT_EQ(colourAt(uint16_t(ok.left + 5), uint16_t(ok.top + 5)), raised);
}

// A key waiting wins over a held button in the same pass.
TEST_F(InputTest, KeyboardIsReadBeforeTheMouse) {
  plainZone(100, 100, 200, 150, 'x');
  holdButtonAt(150, 120);
  type('j');
  type('k');
  EXPECT_EQ(readCommand(), 'k');
  EXPECT_EQ(readCommand(), 'x');
  type('k');
  tap(kF1);
  uint32_t idleStart = idleSeconds();
  EXPECT_EQ(pollDialogInput(idleStart), 'k');
  EXPECT_EQ(pollDialogInput(idleStart), 160);  // untranslated
  EXPECT_EQ(pollDialogInput(idleStart), 'x');
}

TEST_F(InputTest, DialogPollKeepsNoClock) {
  showTime(580, 53, 0, 14);
  EXPECT_EQ(std::string(toolkit_.clock.lastTime.data()), "9:05");
  later(70 * kSecond, [this] { type('k'); });
  EXPECT_EQ(dialogLoop(), 'k');
  EXPECT_EQ(std::string(toolkit_.clock.lastTime.data()), "9:05");
  later(5'000, [this] { type('k'); });
  EXPECT_EQ(readCommand(), 'k');
  EXPECT_EQ(std::string(toolkit_.clock.lastTime.data()), "9:06");
}

platform::MachineConfig withNetWare() {
  platform::MachineConfig config;
  config.netware = platform::NetWareConfig{};
  config.netware->server = "FS1";
  config.netware->version = 311;
  config.netware->connection = 3;
  return config;
}

class BroadcastTest : public InputTest {
 protected:
  BroadcastTest() : InputTest(withNetWare()) {}
  size_t queued() { return machine_.netware().queuedBroadcasts(); }
};

TEST_F(BroadcastTest, BroadcastIsShownAndTheLoopReturnsZero) {
  ASSERT_EQ(device::detectNetWare(), 1);
  installFakeHooks();
  machine_.netware().queueBroadcast("Server wird heruntergefahren");
  EXPECT_EQ(readCommand(), 0);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"broadcast"});
  EXPECT_EQ(log_.broadcast, "Server wird heruntergefahren");
  EXPECT_EQ(queued(), 0u);

  // A key read in the same pass as a broadcast is lost.
  machine_.netware().queueBroadcast("Hallo");
  type('j');
  type('k');
  EXPECT_EQ(readCommand(), 0);
  later(5'000, [this] { type('m'); });
  EXPECT_EQ(readCommand(), 'm');
  EXPECT_EQ(log_.broadcast, "Hallo");
}

TEST_F(BroadcastTest, WithoutTheWindowTheMessageIsDropped) {
  ASSERT_EQ(device::detectNetWare(), 1);
  machine_.netware().queueBroadcast("Hallo");
  EXPECT_EQ(readCommand(), 0);
  EXPECT_EQ(queued(), 0u);
}

// Broadcasts are fetched only by readCommand and only while the network is
// known to be present.
TEST_F(BroadcastTest, NoFetchWithoutThePresentFlagOrInADialog) {
  installFakeHooks();
  machine_.netware().queueBroadcast("Hallo");
  later(5'000, [this] { type('k'); });
  EXPECT_EQ(readCommand(), 'k');
  EXPECT_EQ(queued(), 1u);
  ASSERT_EQ(device::detectNetWare(), 1);
  later(5'000, [this] { type('k'); });
  EXPECT_EQ(dialogLoop(), 'k');
  EXPECT_EQ(queued(), 1u);
  EXPECT_TRUE(log_.calls.empty());
}

}  // namespace
}  // namespace tarvo::toolkit
