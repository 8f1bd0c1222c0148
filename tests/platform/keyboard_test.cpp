/*
 * Drives an emulated PC keyboard from host key events to the keystrokes a program reads, on a
 * virtual clock. Host keys become scan code bytes, which reach the interrupt 9 handler, and that
 * handler updates the shift flags and the key buffer in low memory. The tests observe the bytes
 * through a hook on the vector, the flags and buffer pointers through memory, and the finished
 * keystrokes through peek and read calls. Host input is queued first and delivered when the
 * machine is serviced, waits, or has its interrupts enabled again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"

namespace tarvo::platform {
namespace {

// Set-1 make codes, written out here rather than taken from the name table.
constexpr ScanKey kEsc{0x01}, kKey2{0x03}, kBackspace{0x0E}, kTab{0x0F}, kA{0x1E}, kX{0x2D}, kZ{0x2C},
    kEnter{0x1C}, kLeftCtrl{0x1D}, kLeftShift{0x2A}, kRightShift{0x36}, kLeftAlt{0x38}, kCapsLock{0x3A},
    kF1{0x3B}, kF10{0x44}, kNumLock{0x45}, kPad8{0x48}, kPad5{0x4C}, kPad1{0x4F}, kPad3{0x51},
    kPad0{0x52}, kF11{0x57}, kF12{0x58}, kC{0x2E};
// The second member marks keys whose make and break codes are each preceded by 0xE0, so grey Up
// sends E0 48 and then E0 C8.
constexpr ScanKey kGreyUp{0x48, true}, kGreyPgUp{0x49, true}, kGreyEnter{0x1C, true},
    kGreySlash{0x35, true}, kRightCtrl{0x1D, true}, kRightAlt{0x38, true};

struct Step {
  ScanKey key;
  bool down;
};
std::vector<Step> tap(ScanKey k) { return {{k, true}, {k, false}}; }
// The modifier goes down first and up last, so it is held for both the make and the break of the
// key.
std::vector<Step> with(ScanKey modifier, ScanKey k) {
  return {{modifier, true}, {k, true}, {k, false}, {modifier, false}};
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A program's interrupt 9 hook: it reads every byte, optionally keeps
// Ctrl+C for itself, and otherwise calls the handler it found.
struct Hook {
  // Filled in by install; the handler jumps through it, so the hook must be installed before any
  // byte arrives.
  InterruptVector previous;
  bool swallowCtrlC = false;
  std::vector<uint8_t> seen;
  std::vector<uint8_t> statusBefore, statusAfter;

  static void handler(Machine& m, void* context) {
    auto& h = *static_cast<Hook*>(context);
    // The status port is sampled on both sides of the data read, because reading port 0x60 is what
    // clears the output buffer full bit.
    h.statusBefore.push_back(m.in(0x64));
    const uint8_t byte = m.in(0x60);
    h.statusAfter.push_back(m.in(0x64));
    h.seen.push_back(byte);
    // 0x2E is the make code of C, and bit 2 of 0040:0017 says that Ctrl is held. The flag is set
    // by the previous handler, so this works only because the Ctrl byte was passed on earlier.
    if (h.swallowCtrlC && byte == 0x2E && (m.memory().read8(0x417) & 0x04)) {
      // Signals end of interrupt to the interrupt controller. The previous handler is not called
      // on this path, so the hook has to do it or later keyboard interrupts would be held back.
      m.out(0x20, 0x20);
      return;
    }
    // The previous handler reads port 0x60 again and must still find the same byte there, although
    // the hook has already taken it.
    h.previous(m);
  }
  void install(Machine& m) {
    // The old vector has to be saved before it is replaced; the other way round, the hook would
    // call itself without end. The machine keeps this object's address as the context, so the hook
    // must stay alive and in place while keys are delivered.
    previous = m.vector(9);
    m.setVector(9, InterruptVector{FarPtr{0x2000, 0x0100}, &Hook::handler, this});
  }
};

class KeyboardTest : public ::testing::Test {
 protected:
  Machine m{MachineConfig{}, Clock::makeVirtual({})};
  // Declared after m because members are initialized in order of declaration and this reference is
  // taken from m.
  Keyboard& kb = m.keyboard();

  // All steps are queued before the machine is serviced once, so the bytes have to wait their turn
  // and arrive in order.
  void run(const std::vector<Step>& steps) {
    for (const auto& s : steps) s.down ? kb.hostKeyDown(s.key) : kb.hostKeyUp(s.key);
    m.service();
  }
  void type(std::string_view text) {
    for (char c : text) kb.hostType(uint8_t(c));
    m.service();
  }
  // The BIOS data area begins at linear address 0x400, so offset 0x17 is the shift flag byte at
  // 0040:0017.
  uint8_t bda(uint16_t offset) { return m.memory().read8(0x400u + offset); }
  // Peeks before each read, since a read on an empty buffer would wait for a key. The last,
  // failing peek moves the virtual clock on by a millisecond.
  std::vector<uint16_t> drain() {
    std::vector<uint16_t> keys;
    uint16_t ax = 0;
    while (kb.keystrokeAvailable(ax)) keys.push_back(kb.readKeystroke());
    return keys;
  }
};

TEST_F(KeyboardTest, BytesReachPortThroughVector9InOrder) {
  EXPECT_EQ(m.vector(9).address, (FarPtr{0xF000, 0xE987}));
  Hook hook;
  hook.install(m);
  run(tap(kA) + tap(kGreyUp) + tap(kRightCtrl));
  const std::vector<uint8_t> expected = {0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x1D, 0xE0, 0x9D};
  EXPECT_EQ(hook.seen, expected);
  for (size_t i = 0; i < hook.seen.size(); ++i) {
    EXPECT_EQ(hook.statusBefore[i] & 1, 1) << "output buffer full before byte " << i;
    EXPECT_EQ(hook.statusAfter[i] & 1, 0) << "output buffer empty after byte " << i;
  }
  // The handler behind the hook saw the same bytes.
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x1E61, 0x4800}));
  EXPECT_EQ(bda(0x17), 0);
}

TEST_F(KeyboardTest, NothingIsDeliveredWhileInterruptsAreOff) {
  m.disableInterrupts();
  run(tap(kA));
  EXPECT_TRUE(kb.hasPendingByte());
  m.enableInterrupts();
  // Enabling interrupts delivers the waiting bytes by itself; no service call comes in between.
  EXPECT_FALSE(kb.hasPendingByte());
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x1E61}));
}

TEST_F(KeyboardTest, CtrlCReachesTheBufferWithoutAHook) {
  run(with(kLeftCtrl, kC));
  // The high byte is the scan code of C, the low byte the control character 3.
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x2E03}));
}

TEST_F(KeyboardTest, AHookThatSwallowsCtrlCKeepsItFromTheBuffer) {
  Hook hook;
  hook.swallowCtrlC = true;
  hook.install(m);
  run(with(kLeftCtrl, kC) + tap(kX) + tap(kC));
  // The hook keeps back only the first 0x2E. The break code 0xAE still goes through, and the
  // second C is passed on because Ctrl is up by then.
  EXPECT_EQ(hook.seen, (std::vector<uint8_t>{0x1D, 0x2E, 0xAE, 0x9D, 0x2D, 0xAD, 0x2E, 0xAE}));
  // The BIOS still saw Ctrl go up, and every byte the hook passed on.
  EXPECT_EQ(bda(0x17) & 0x04, 0);
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x2D78, 0x2E63}));
}

TEST_F(KeyboardTest, ShiftFlagsFollowEachModifier) {
  struct Case {
    const char* name;
    ScanKey key;
    uint8_t flags, flags2, flags3;  // 0040:0017, 0040:0018 bits 0-1, 0040:0096 bits 2-3
  } cases[] = {
      {"left Shift", kLeftShift, 0x02, 0, 0}, {"right Shift", kRightShift, 0x01, 0, 0},
      {"left Ctrl", kLeftCtrl, 0x04, 0x01, 0}, {"right Ctrl", kRightCtrl, 0x04, 0, 0x04},
      {"left Alt", kLeftAlt, 0x08, 0x02, 0},   {"right Alt", kRightAlt, 0x08, 0, 0x08},
  };
  // Each key is released before the next is pressed, so the whole flag byte can be compared
  // instead of single bits.
  for (const auto& c : cases) {
    run({{c.key, true}});
    EXPECT_EQ(bda(0x17), c.flags) << c.name << " down";
    EXPECT_EQ(bda(0x18) & 0x03, c.flags2) << c.name << " down";
    EXPECT_EQ(bda(0x96) & 0x0C, c.flags3) << c.name << " down";
    run({{c.key, false}});
    EXPECT_EQ(bda(0x17), 0) << c.name << " up";
    EXPECT_EQ(bda(0x18) & 0x03, 0) << c.name << " up";
    EXPECT_EQ(bda(0x96) & 0x0C, 0) << c.name << " up";
  }
  // Ctrl counts as held while either Ctrl key is down.
  run({{kLeftCtrl, true}, {kRightCtrl, true}, {kLeftCtrl, false}});
  // The left key's own bit goes, but the shared Ctrl bit stays until the right key is up as well.
  EXPECT_EQ(bda(0x17), 0x04);
  run({{kRightCtrl, false}});
  EXPECT_EQ(bda(0x17), 0);
  EXPECT_EQ(drain(), std::vector<uint16_t>{});
}

TEST_F(KeyboardTest, LockKeysToggleOncePerPress) {
  run({{kCapsLock, true}, {kCapsLock, true}, {kCapsLock, false}});  // held: the make repeats
  // Two makes without a break between them count as one press. If the repeat toggled too, Caps
  // Lock would be off again here.
  EXPECT_EQ(bda(0x17), 0x40);
  run(tap(kNumLock));
  EXPECT_EQ(bda(0x17), 0x60);
  run(tap(kCapsLock) + tap(kNumLock));
  EXPECT_EQ(bda(0x17), 0);
  run(tap(kGreyUp) + tap(ScanKey{0x52, true}));  // grey Ins toggles the insert state
  // Bit 7 is the insert state. Unlike the lock keys, Ins also leaves a keystroke in the buffer.
  EXPECT_EQ(bda(0x17), 0x80);
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x4800, 0x5200}));
}

TEST_F(KeyboardTest, Int16KeystrokesAsTheNonExtendedFunctionsReportThem) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::optional<uint16_t> expected;  // nullopt: skipped
  };
  // A keystroke has the scan code in its high byte and the character in its low byte. Digits typed
  // on the keypad under Alt build a decimal character code that arrives with scan code 0 when Alt
  // goes up: 1 3 0 gives 130 = 0x82, and 3 0 0 gives 300 - 256 = 44 = 0x2C. The machine is shared
  // by all cases, so a case that turns a lock on must turn it off again.
  const Case cases[] = {
      {"Enter", tap(kEnter), 0x1C0D},
      {"Esc", tap(kEsc), 0x011B},
      {"Backspace", tap(kBackspace), 0x0E08},
      {"F1", tap(kF1), 0x3B00},
      {"F10", tap(kF10), 0x4400},
      {"Shift+F1", with(kLeftShift, kF1), 0x5400},
      {"Alt+F10", with(kLeftAlt, kF10), 0x7100},
      {"grey Up", tap(kGreyUp), 0x4800},
      {"grey PgUp", tap(kGreyPgUp), 0x4900},
      {"Ctrl+grey PgUp", with(kLeftCtrl, kGreyPgUp), 0x8400},
      {"grey Enter", tap(kGreyEnter), 0x1C0D},
      {"Ctrl+grey Enter", with(kRightCtrl, kGreyEnter), 0x1C0A},
      {"grey slash", tap(kGreySlash), 0x352F},
      {"keypad 8", tap(kPad8), 0x4800},
      {"Num Lock, keypad 8", tap(kNumLock) + tap(kPad8) + tap(kNumLock), 0x4838},
      {"Num Lock, Shift+keypad 8", tap(kNumLock) + with(kLeftShift, kPad8) + tap(kNumLock), 0x4800},
      {"Shift+keypad 8", with(kRightShift, kPad8), 0x4838},
      {"Shift+Tab", with(kLeftShift, kTab), 0x0F00},
      {"Alt+X", with(kLeftAlt, kX), 0x2D00},
      {"right Alt+X", with(kRightAlt, kX), 0x2D00},
      {"Ctrl+A", with(kLeftCtrl, kA), 0x1E01},
      {"Ctrl+Enter", with(kLeftCtrl, kEnter), 0x1C0A},
      {"Shift+2", with(kLeftShift, kKey2), 0x0340},
      {"Alt+2", with(kLeftAlt, kKey2), 0x7900},
      {"Caps Lock, a", tap(kCapsLock) + tap(kA) + tap(kCapsLock), 0x1E41},
      {"Caps Lock, Shift+a", tap(kCapsLock) + with(kLeftShift, kA) + tap(kCapsLock), 0x1E61},
      {"Caps Lock, 2", tap(kCapsLock) + tap(kKey2) + tap(kCapsLock), 0x0332},
      {"Alt+keypad 1 3 0", std::vector<Step>{{kLeftAlt, true}} + tap(kPad1) + tap(kPad3) + tap(kPad0) +
                               std::vector<Step>{{kLeftAlt, false}},
       0x0082},
      {"Alt+keypad 3 0 0 wraps", std::vector<Step>{{kLeftAlt, true}} + tap(kPad3) + tap(kPad0) + tap(kPad0) +
                                     std::vector<Step>{{kLeftAlt, false}},
       0x002C},
      {"F11", tap(kF11), std::nullopt},
      {"Shift+F12", with(kLeftShift, kF12), std::nullopt},
      {"Alt+Backspace", with(kLeftAlt, kBackspace), std::nullopt},
      {"Alt+Enter", with(kLeftAlt, kEnter), std::nullopt},
      {"Alt+grey Up", with(kLeftAlt, kGreyUp), std::nullopt},
      {"Ctrl+grey Up", with(kLeftCtrl, kGreyUp), std::nullopt},
      {"keypad 5 without Num Lock", tap(kPad5), std::nullopt},
      {"Ctrl+Tab", with(kLeftCtrl, kTab), std::nullopt},
  };
  for (const auto& c : cases) {
    // The closing z is a marker. It shows that a skipped key left nothing behind it in the buffer,
    // and that no modifier or lock still changes the keys that follow.
    run(c.steps + tap(kZ));
    std::vector<uint16_t> expected;
    if (c.expected) expected.push_back(*c.expected);
    expected.push_back(0x2C7A);
    EXPECT_EQ(drain(), expected) << c.name;
    EXPECT_EQ(bda(0x17), 0) << c.name;
  }
}

TEST_F(KeyboardTest, TypedCharactersPressTheirUsKeys) {
  Hook hook;
  hook.install(m);
  type("A");
  // Shift is pressed and released around the letter, just as a person would type it.
  EXPECT_EQ(hook.seen, (std::vector<uint8_t>{0x2A, 0x1E, 0x9E, 0xAA}));
  hook.seen.clear();
  kb.hostType(0x84);  // ä has no US key
  m.service();
  // A character without a key travels as make code 0 and break code 0x80, and its keystroke
  // carries scan code 0.
  EXPECT_EQ(hook.seen, (std::vector<uint8_t>{0x00, 0x80}));
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x1E41, 0x0084}));

  type("a1@ ~|?\r\t\x1b\b");
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x1E61, 0x0231, 0x0340, 0x3920, 0x297E, 0x2B7C, 0x353F, 0x1C0D,
                                            0x0F09, 0x011B, 0x0E08}));
  // A heart (CP437 3) is a character, not Ctrl+C; 0 types nothing.
  kb.hostType(0x03);
  kb.hostType(0x00);
  kb.hostType(0xE0);  // α
  m.service();
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x0003, 0x00E0}));
}

TEST_F(KeyboardTest, TypedCharactersIgnoreTheLockState) {
  run(tap(kCapsLock) + tap(kNumLock));
  type("aB7");
  // With Caps Lock on, a plain A key would give 0x1E41, yet the typed 'a' must still come out as
  // 0x1E61. The 7 comes from the top row, scan code 8.
  EXPECT_EQ(drain(), (std::vector<uint16_t>{0x1E61, 0x3042, 0x0837}));
}

TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndDropsTheSixteenth) {
  // Sixteen letters, so the p is lost. The ring has sixteen slots but holds fifteen keys, as a
  // full ring would otherwise look the same as an empty one.
  type("abcdefghijklmnop");
  std::string got;
  for (uint16_t k : drain()) got += char(k & 0xFF);
  EXPECT_EQ(got, "abcdefghijklmno");
  // The ring goes on working past its end.
  for (int i = 0; i < 40; ++i) {
    const char c = char('a' + i % 26);
    type(std::string(1, c));
    EXPECT_EQ(kb.readKeystroke() & 0xFF, uint8_t(c)) << i;
  }
  // Equal head and tail pointers mean an empty buffer.
  EXPECT_EQ(m.memory().read16(0x41A), m.memory().read16(0x41C));
}

TEST_F(KeyboardTest, PeekingCostsAMillisecondOnlyWhenNothingIsThere) {
  uint16_t ax = 0x1234;
  uint64_t t0 = m.now();
  EXPECT_FALSE(kb.keystrokeAvailable(ax));
  EXPECT_EQ(m.now() - t0, 1000u);
  // A failing peek leaves the caller's value as it was.
  EXPECT_EQ(ax, 0x1234);

  run(tap(kF11));  // reported only by the extended functions
  t0 = m.now();
  EXPECT_FALSE(kb.keystrokeAvailable(ax));
  EXPECT_EQ(m.now() - t0, 1000u);
  // The peek has also removed F11 from the ring, so it cannot block the keys behind it.
  EXPECT_EQ(m.memory().read16(0x41A), m.memory().read16(0x41C));

  type("q");
  t0 = m.now();
  EXPECT_TRUE(kb.keystrokeAvailable(ax));
  EXPECT_EQ(ax, 0x1071);
  EXPECT_TRUE(kb.keystrokeAvailable(ax));  // still there
  // Neither successful peek took any time or removed the key.
  EXPECT_EQ(m.now(), t0);
  EXPECT_EQ(kb.readKeystroke(), 0x1071);
}

// A loop that only waits for input skips the time in which nothing it looks
// at can change: the clock moves to the next timer, host event or second,
// and a key arriving then is there at the next peek.
TEST_F(KeyboardTest, AWaitingPeekMovesTheClockToTheNextThingThatCanHappen) {
  // A host that only announces when its next event is due; it delivers nothing and never really
  // sleeps.
  struct Host : HostLink {
    uint64_t next = kNever;
    void deliver(Machine&) override {}
    uint64_t nextEventTime(const Machine&) override { return next; }
    void sleepUntil(Machine&, uint64_t) override {}
  };
  constexpr uint64_t kNever = HostLink::kNever;
  struct Case {
    const char* name;
    uint64_t timer, hostEvent;
    bool buttonHeld;
    uint64_t expected;
  };
  // Every case starts at 200,000 microseconds, and the earliest of timer, host event and next full
  // second wins. A held mouse button rules out the jump, leaving 200,000 + 1,000.
  const Case cases[] = {
      {"nothing due: the next second", kNever, kNever, false, 1'000'000},
      {"a timer first", 450'000, 700'000, false, 450'000},
      {"a host event first", 900'000, 300'000, false, 300'000},
      {"a held button: one poll's millisecond", 450'000, kNever, true, 201'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine{MachineConfig{}, Clock::makeVirtual({})};
    Host host;
    host.next = c.hostEvent;
    machine.setHostLink(&host);
    machine.waitUntil(200'000);
    if (c.timer != kNever) machine.scheduleTimer(c.timer, [&machine] { machine.keyboard().hostType('w'); });
    if (c.buttonHeld) machine.mouse().hostButtons(1);
    uint16_t ax = 0;
    EXPECT_FALSE(machine.keyboard().keystrokeAvailable(ax, IdleUse::kWait));
    EXPECT_EQ(machine.now(), c.expected);
    // Only the timer case types a key. The first peek still reports nothing but ends at the moment
    // the timer is due; the second finds the w and costs no time.
    if (c.timer == c.expected) {
      const uint64_t seen = machine.now();
      EXPECT_TRUE(machine.keyboard().keystrokeAvailable(ax, IdleUse::kWait));
      EXPECT_EQ(ax, 0x1177);
      EXPECT_EQ(machine.now(), seen);
    }
    // The host is declared after the machine and so destroyed before it; detaching it keeps the
    // machine from holding a dangling pointer.
    machine.setHostLink(nullptr);
  }
}

TEST_F(KeyboardTest, ReadWaitsForAKeyThatArrivesLater) {
  m.scheduleTimer(50'000, [this] { kb.hostType('w'); });
  EXPECT_EQ(kb.readKeystroke(), 0x1177);
  EXPECT_GE(m.now(), 50'000u);
  // The read must return soon after the key arrives, within two milliseconds of the timer.
  EXPECT_LT(m.now(), 52'000u);
}

}  // namespace
}  // namespace tarvo::platform
