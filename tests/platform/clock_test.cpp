/*
 * Checks the virtual clock and its calendar arithmetic. Time is a count of microseconds from a
 * given start and moves only when a test advances it, so the expected dates are exact.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace tarvo::platform {
namespace {

TEST(Clock, VirtualTimeMovesOnlyForward) {
  Clock c = Clock::makeVirtual({2026, 1, 5, 1, 9, 5, 0, 0});
  EXPECT_EQ(c.now(), 0u);
  c.advanceTo(1500);
  // A target in the past is ignored, not an error.
  c.advanceTo(1000);
  EXPECT_EQ(c.now(), 1500u);
}

TEST(Clock, LocalTimeCrossesDayMonthAndYear) {
  Clock c = Clock::makeVirtual({2025, 12, 31, 3, 23, 59, 59, 0});
  // 1.25 s after 23:59:59.00 is 00:00:00.25, which carries through every field up to the year.
  c.advanceTo(1'250'000);
  LocalDateTime t = c.localTime();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.weekday, 4);  // 2026-01-01 is a Thursday
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 25);
}

TEST(Clock, WeekdaysAndLeapDays) {
  // 2000-03-01 follows the leap day of a century year.
  struct Case { int y; unsigned m, d; unsigned weekday; } cases[] = {
      {2026, 1, 5, 1}, {2024, 2, 29, 4}, {2000, 3, 1, 3}, {1980, 1, 1, 2}, {2026, 12, 22, 2}};
  for (const auto& c : cases) {
    auto t = Clock::fromEpochSeconds(Clock::daysFromCivil(c.y, c.m, c.d) * 86400, 0);
    EXPECT_EQ(t.weekday, c.weekday) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(t.year, c.y);
    EXPECT_EQ(t.month, c.m);
    EXPECT_EQ(t.day, c.d);
  }
}

}  // namespace
}  // namespace tarvo::platform
