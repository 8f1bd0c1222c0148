/*
 * Checks the PC speaker through the ports a program would use: the timer at 0x42 and 0x43 and the
 * gate and data bits at 0x61. Tests read the outcome from the current frequency, the timestamped
 * list of changes or the port itself. The virtual clock makes every expected time exact.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/speaker.h"

namespace tarvo::platform {
namespace {

constexpr uint16_t k600Hz = 1193182 / 600;  // 1988

// 0xB6 selects channel 2, low byte then high byte, mode 3, so the two data writes must stay in
// this order.
void programChannel2(Machine& m, uint16_t divisor, uint8_t control = 0xB6) {
  m.out(0x43, control);
  m.out(0x42, uint8_t(divisor));
  m.out(0x42, uint8_t(divisor >> 8));
}

TEST(Speaker, ToneOf600HzFor300Ms) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  m.pause(1000);
  programChannel2(m, k600Hz);
  EXPECT_EQ(m.speaker().frequency(), 0u);  // programmed, not yet switched on
  const uint8_t port61 = m.in(0x61);
  m.out(0x61, port61 | 0x03);
  EXPECT_EQ(m.speaker().frequency(), 600u);
  m.pause(300'000);
  m.out(0x61, port61 & ~0x03);
  EXPECT_EQ(m.speaker().frequency(), 0u);

  const auto& changes = m.speaker().changes();
  // Only changes of the audible frequency are logged: programming the divisor before the gate
  // opens adds no entry.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].time, 1000u);
  EXPECT_EQ(changes[0].frequency, 600u);
  EXPECT_EQ(changes[1].time, 301'000u);
  EXPECT_EQ(changes[1].frequency, 0u);
}

TEST(Speaker, SoundsOnlyWithGateAndDataInAPeriodicMode) {
  struct Case { uint8_t control; uint16_t divisor; uint8_t port61; uint32_t hz; } cases[] = {
      {0xB6, k600Hz, 0x03, 600},  {0xB6, k600Hz, 0x01, 0},   {0xB6, k600Hz, 0x02, 0},
      {0xB6, 0, 0x03, 18},        {0xB6, 1193, 0x03, 1000},  {0xB4, k600Hz, 0x03, 600},  // mode 2
      {0xB0, k600Hz, 0x03, 0},  // mode 0: a one-shot, no tone
  };
  // The frequency is 1193182 / divisor, truncated: 1193 gives 1000. Divisor 0 counts as 65536 and
  // gives 18.
  for (const Case& k : cases) {
    MachineConfig c;
    Machine m(c, Clock::makeVirtual(c.time));
    programChannel2(m, k.divisor, k.control);
    m.out(0x61, k.port61);
    EXPECT_EQ(m.speaker().frequency(), k.hz) << int(k.control) << " " << k.divisor << " " << int(k.port61);
  }
}

TEST(Speaker, ControlWordStopsTheToneUntilTheCountIsComplete) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  programChannel2(m, k600Hz);
  m.out(0x61, 0x03);
  m.pause(100);
  m.out(0x43, 0xB6);
  EXPECT_EQ(m.speaker().frequency(), 0u);
  m.out(0x42, uint8_t(1193));
  EXPECT_EQ(m.speaker().frequency(), 0u);  // only the low byte so far
  m.out(0x42, uint8_t(1193 >> 8));
  EXPECT_EQ(m.speaker().frequency(), 1000u);
  const auto& changes = m.speaker().changes();
  // Three entries: 600 Hz at switch-on, silence at the control word, 1000 Hz at the high byte. The
  // low byte alone adds none.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1].time, 100u);
  EXPECT_EQ(changes[1].frequency, 0u);
  EXPECT_EQ(changes[2].frequency, 1000u);
}

TEST(Speaker, CountAndOutputFollowTheSquareWave) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  programChannel2(m, k600Hz);
  m.pause(500);
  m.out(0x61, 0x01);  // gate only: the counter starts, the speaker stays silent
  // 1988 clocks a period from the rising gate: output high for the first 994
  // (833 µs), then low.
  struct Sample { uint64_t at; bool high; } samples[] = {{600, true}, {1400, false}, {2200, true}};
  for (const Sample& s : samples) {
    m.waitUntil(s.at);
    EXPECT_EQ((m.in(0x61) & 0x20) != 0, s.high) << s.at;
    EXPECT_EQ(m.in(0x61) & 0x0F, 0x01);
  }
  // Latch 1700 µs after the gate (2028 clocks, 40 into the period): mode 3 counts by two.
  m.out(0x43, 0x80);
  m.pause(50);
  const uint16_t latched = uint16_t(m.in(0x42) | m.in(0x42) << 8);
  // 40 clocks at two per clock take 80 off 1988, leaving 1908; the pause after the latch must not
  // show.
  EXPECT_EQ(latched, k600Hz - 80);
  // Reading both latched bytes releases the latch, so this pair comes from the live count.
  const uint16_t running = uint16_t(m.in(0x42) | m.in(0x42) << 8);
  EXPECT_NE(running, latched);
}

}  // namespace
}  // namespace tarvo::platform
