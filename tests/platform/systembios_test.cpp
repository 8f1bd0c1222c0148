/*
 * Checks the BIOS timed wait, which sets bit 7 of a caller's flag byte once its time is up. Each
 * test starts a wait on a virtual clock, lets time pass by halting or pausing, then looks at the
 * flag and the time.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/systembios.h"

namespace tarvo::platform {
namespace {

TEST(TimedWait, EndsOnTheFirstPeriodicTickAtOrAfterItsLength) {
  // Ticks every 1/1024 s: 977, 1954, 2930, ... 19532 (tick 20) µs.
  struct Case { uint64_t start; uint32_t length; uint64_t end; } cases[] = {
      {0, 19000, 19532}, {0, 977, 977}, {0, 978, 1954}, {977, 977, 1954},
      {100, 30000, 30274}, {5'000'000, 11000, 5'011'719}};
  // Tick times round up to whole microseconds. Start 100 plus 30000 is 30100; tick 30 falls at
  // 29297, so tick 31 at 30274 ends the wait.
  for (const Case& k : cases) {
    MachineConfig c;
    Machine m(c, Clock::makeVirtual(c.time));
    m.clock().advanceTo(k.start);
    uint8_t flag = 0x01;  // the BIOS only sets bit 7; it clears nothing
    ASSERT_TRUE(m.systemBios().startTimedWait(k.length, &flag));
    m.waitUntil(k.end - 1);
    EXPECT_EQ(flag, 0x01) << k.start << "+" << k.length;
    while (!(flag & 0x80)) m.halt();
    EXPECT_EQ(m.now(), k.end) << k.start << "+" << k.length;
    EXPECT_EQ(flag, 0x81);
    EXPECT_FALSE(m.systemBios().timedWaitRunning());
  }
}

TEST(TimedWait, RefusedByTheBios) {
  MachineConfig c;
  c.timedWaitRefused = true;
  Machine m(c, Clock::makeVirtual(c.time));
  uint8_t flag = 0;
  EXPECT_FALSE(m.systemBios().startTimedWait(1000, &flag));
  m.pause(100'000);
  EXPECT_EQ(flag, 0);
}

TEST(TimedWait, OneWaitAtATime) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  uint8_t first = 0, second = 0;
  ASSERT_TRUE(m.systemBios().startTimedWait(19000, &first));
  EXPECT_FALSE(m.systemBios().startTimedWait(1000, &second));
  while (!(first & 0x80)) m.halt();
  EXPECT_EQ(m.now(), 19532u);
  EXPECT_EQ(second, 0);
  // Starting at 19532, the wait is due at 20532. Tick 21 at 20508 is too early, so tick 22 at
  // 21485 ends it.
  EXPECT_TRUE(m.systemBios().startTimedWait(1000, &second));
  while (!(second & 0x80)) m.halt();
  EXPECT_EQ(m.now(), 21485u);
}

TEST(TimedWait, CancelledWaitNeverSetsItsFlag) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  uint8_t cancelled = 0, next = 0;
  ASSERT_TRUE(m.systemBios().startTimedWait(5000, &cancelled));
  m.pause(1000);
  m.systemBios().cancelTimedWait();
  ASSERT_TRUE(m.systemBios().startTimedWait(10000, &next));
  // Runs to 21000, past both the cancelled wait's tick at 5860 and the new one's at 11719.
  m.pause(20000);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(next, 0x80);
}

}  // namespace
}  // namespace tarvo::platform
