/*
 * Checks the emulated CMOS clock, mostly through ports 0x70 and 0x71 as a program would use them.
 * The time registers are derived from the machine's virtual clock, which counts microseconds from
 * the configured start, so a test moves the clock and then reads. Port reads themselves advance
 * that clock, which matters wherever an exact microsecond is tested.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/rtc.h"

namespace tarvo::platform {
namespace {

// Selects the register before every read, so callers do not depend on what was selected earlier.
uint8_t readCmos(Machine& m, uint8_t reg) {
  m.out(0x70, reg);
  return m.in(0x71);
}

TEST(Rtc, TimeRegistersInBcdFollowTheClock) {
  MachineConfig c;
  c.time = {2099, 12, 31, 4, 23, 59, 58, 0};  // a Thursday
  Machine m(c, Clock::makeVirtual(c.time));
  // The argument is a point in time, not a step: 1.5 seconds after the start the clock shows
  // second 59, and 2.0 seconds rolls every field over to 1 January 2100.
  m.clock().advanceTo(1'500'000);
  EXPECT_EQ(readCmos(m, Rtc::kSeconds), 0x59);
  EXPECT_EQ(readCmos(m, Rtc::kMinutes), 0x59);
  EXPECT_EQ(readCmos(m, Rtc::kHours), 0x23);
  EXPECT_EQ(readCmos(m, Rtc::kWeekday), 5);  // 1 is Sunday
  EXPECT_EQ(readCmos(m, Rtc::kDay), 0x31);
  EXPECT_EQ(readCmos(m, Rtc::kMonth), 0x12);
  EXPECT_EQ(readCmos(m, Rtc::kYear), 0x99);
  EXPECT_EQ(readCmos(m, Rtc::kCentury), 0x20);
  EXPECT_EQ(readCmos(m, Rtc::kStatusB), 0x02);  // 24-hour, BCD
  EXPECT_EQ(readCmos(m, Rtc::kStatusD), 0x80);

  m.clock().advanceTo(2'000'000);
  EXPECT_EQ(readCmos(m, 0x80 | Rtc::kSeconds), 0x00);  // the NMI mask bit is ignored
  EXPECT_EQ(readCmos(m, Rtc::kHours), 0x00);
  EXPECT_EQ(readCmos(m, Rtc::kWeekday), 6);
  EXPECT_EQ(readCmos(m, Rtc::kDay), 0x01);
  EXPECT_EQ(readCmos(m, Rtc::kMonth), 0x01);
  EXPECT_EQ(readCmos(m, Rtc::kYear), 0x00);
  EXPECT_EQ(readCmos(m, Rtc::kCentury), 0x21);
}

TEST(Rtc, UpdateInProgressDuringTheLast244MicrosecondsOfASecond) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  // An update begins at 1'000'000 - 244 = 999'756 within each second. It sets the top bit of
  // status A, turning 0x26 into 0xA6.
  struct Case { uint64_t at; bool updating; } cases[] = {
      {0, false}, {999'755, false}, {999'756, true}, {999'999, true}, {1'000'000, false},
      {4'999'800, true}};
  for (const Case& k : cases) {
    m.clock().advanceTo(k.at);
    // Uses peek because a port read would move the clock and blur the boundaries.
    EXPECT_EQ(m.rtc().peek(Rtc::kStatusA), k.updating ? 0xA6 : 0x26) << k.at;
  }
}

TEST(Rtc, PollingForTheEndOfAnUpdateEndsByItself) {
  MachineConfig c;  // starts at 09:05:00
  Machine m(c, Clock::makeVirtual(c.time));
  m.clock().advanceTo(7'999'900);
  m.out(0x70, Rtc::kStatusA);
  unsigned reads = 1;
  while (m.in(0x71) & 0x80) ++reads;
  EXPECT_EQ(m.now(), 8'000'001u);  // each read took one microsecond
  EXPECT_EQ(reads, 101u);
  EXPECT_EQ(readCmos(m, Rtc::kSeconds), 0x08);
}

TEST(Rtc, ConfigurationBytes) {
  // Extended memory is xmsKb plus 64, so 16384 gives 16448. 70064 does not fit 16 bits and is held
  // at 0xFFFF, and the 8086 has none. An FPU adds 0x02 to the equipment byte.
  struct Case { CpuKind cpu; FpuKind fpu; uint32_t xmsKb; uint16_t extendedKb; uint8_t equipment; } cases[] = {
      {CpuKind::I486, FpuKind::I387, 16384, 16448, 0x03},
      {CpuKind::I386, FpuKind::None, 0, 64, 0x01},
      {CpuKind::Pentium, FpuKind::I387, 70000, 0xFFFF, 0x03},
      {CpuKind::I86, FpuKind::I87, 0, 0, 0x03},
  };
  for (const Case& k : cases) {
    MachineConfig c;
    c.cpu = k.cpu;
    c.fpu = k.fpu;
    c.xmsKb = k.xmsKb;
    Machine m(c, Clock::makeVirtual(c.time));
    EXPECT_EQ(readCmos(m, 0x15) | readCmos(m, 0x16) << 8, 640);
    EXPECT_EQ(readCmos(m, 0x17) | readCmos(m, 0x18) << 8, k.extendedKb) << k.xmsKb;
    EXPECT_EQ(readCmos(m, 0x30) | readCmos(m, 0x31) << 8, k.extendedKb) << k.xmsKb;
    EXPECT_EQ(readCmos(m, 0x14), k.equipment);
  }
}

// Address 0x40 is plain storage. Writes to the minutes and to status B are dropped, so the time
// keeps following the clock and stays in BCD.
TEST(Rtc, CmosRamKeepsWritesButTheClockCannotBeSet) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  m.out(0x70, 0x40);
  m.out(0x71, 0x5A);
  m.out(0x70, Rtc::kMinutes);
  m.out(0x71, 0x30);
  m.out(0x70, Rtc::kStatusB);
  m.out(0x71, 0x06);
  EXPECT_EQ(readCmos(m, 0x40), 0x5A);
  EXPECT_EQ(readCmos(m, Rtc::kMinutes), 0x05);
  EXPECT_EQ(readCmos(m, Rtc::kStatusB), 0x02);
}

}  // namespace
}  // namespace tarvo::platform
