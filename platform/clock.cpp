/*
 * Supplies machine time in microseconds and a local date and time, either from a counter moved by
 * advanceTo() or from the host's clocks. On the host, elapsed time comes from the steady clock and
 * the date from the system clock, so setting the host's date does not disturb now(). Both kinds
 * convert through localTime(microseconds), which keeps the last converted second in mutable
 * members; const calls therefore write to the object.
 */
#include "platform/clock.h"

#include <ctime>

namespace tarvo::platform {

Clock Clock::makeVirtual(const LocalDateTime& start) {
  Clock c;
  c.virtual_ = true;
  // The weekday and hundredths of `start` are dropped here; the weekday is worked out again from
  // the day number.
  c.startEpoch_ = toEpochSeconds(start);
  return c;
}

Clock Clock::makeReal() {
  Clock c;
  c.virtual_ = false;
  c.realStart_ = std::chrono::steady_clock::now();
  return c;
}

uint64_t Clock::realNow() const {
  auto d = std::chrono::steady_clock::now() - realStart_;
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

void Clock::advanceTo(uint64_t t) {
  if (virtual_ && t > virtualNow_) virtualNow_ = t;
}

LocalDateTime Clock::localTime() const {
  uint32_t micro = 0;
  LocalDateTime r = localTime(micro);
  r.hundredths = uint8_t(micro / 10000);
  return r;
}

LocalDateTime Clock::localTime(uint32_t& microseconds) const {
  if (virtual_) {
    const int64_t second = startEpoch_ + int64_t(virtualNow_ / 1000000);
    microseconds = uint32_t(virtualNow_ % 1000000);
    // convertedSecond_ starts as INT64_MIN, so the first call converts.
    if (second != convertedSecond_) {
      converted_ = fromEpochSeconds(second, 0);
      convertedSecond_ = second;
    }
    return converted_;
  }
  const int64_t wall = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
  // Rounds down, also before 1970, so that the remainder stays in 0..999999: wall -1 gives second
  // -1 and 999999 microseconds.
  const int64_t second = wall >= 0 ? wall / 1000000 : -((-wall + 999999) / 1000000);
  microseconds = uint32_t(wall - second * 1000000);
  if (second != convertedSecond_) {
    std::time_t tt = std::time_t(second);
    std::tm tm{};
    localtime_r(&tt, &tm);
    LocalDateTime r;
    r.year = uint16_t(tm.tm_year + 1900);
    r.month = uint8_t(tm.tm_mon + 1);
    r.day = uint8_t(tm.tm_mday);
    r.weekday = uint8_t(tm.tm_wday);
    r.hour = uint8_t(tm.tm_hour);
    r.minute = uint8_t(tm.tm_min);
    // A leap second, 60, is shown as 59.
    r.second = uint8_t(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    converted_ = r;
    convertedSecond_ = second;
  }
  return converted_;
}

uint64_t Clock::nextLocalSecondAt() const {
  // Exactly on a second this names the following one: 3000000 gives 4000000.
  if (virtual_) return (virtualNow_ / 1000000 + 1) * 1000000;
  uint32_t micro = 0;
  localTime(micro);
  return now() + (1000000 - micro);
}

// Howard Hinnant's days_from_civil algorithm (public domain).
int64_t Clock::daysFromCivil(int year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = unsigned(year - era * 400);
  // Months count from March, so a leap day ends the year: April 1 gives (153 * 1 + 2) / 5 + 0 =
  // 31.
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

LocalDateTime Clock::fromEpochSeconds(int64_t seconds, unsigned micro) {
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rem = seconds - days * 86400;
  LocalDateTime r;
  r.hour = uint8_t(rem / 3600);
  r.minute = uint8_t(rem / 60 % 60);
  r.second = uint8_t(rem % 60);
  r.hundredths = uint8_t(micro / 10000);
  // days % 7 lies in -6..6; adding 11 keeps it positive and turns day 0 into 4, Thursday.
  r.weekday = uint8_t(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // civil_from_days
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  r.year = uint16_t(int64_t(yoe) + era * 400 + (m <= 2));
  r.month = uint8_t(m);
  r.day = uint8_t(d);
  return r;
}

int64_t Clock::toEpochSeconds(const LocalDateTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace tarvo::platform
