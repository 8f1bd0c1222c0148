// The one clock of the virtual PC: real time in the window, virtual time headless.
#pragma once

#include <chrono>
#include <cstdint>

namespace tarvo::platform {

struct LocalDateTime {
  uint16_t year = 2026;
  uint8_t month = 1;       // 1..12
  uint8_t day = 5;         // 1..31
  uint8_t weekday = 1;     // 0 Sunday .. 6 Saturday
  uint8_t hour = 9;
  uint8_t minute = 5;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

class Clock {
 public:
  // A virtual clock starting at `start`; it moves only through advanceTo().
  static Clock makeVirtual(const LocalDateTime& start);
  // The host's steady clock and local date and time.
  static Clock makeReal();

  bool isVirtual() const { return virtual_; }
  // Microseconds since the machine was switched on.
  uint64_t now() const { return virtual_ ? virtualNow_ : realNow(); }
  // Virtual clock: moves forward to `t` (never backwards). Real clock: no effect;
  // the caller sleeps instead.
  void advanceTo(uint64_t t);
  // Local date and time now. The conversion is made once per second of it;
  // the hundredths come from the clock every time.
  LocalDateTime localTime() const;
  // Local date and time now, to the second, and the microseconds into that
  // second, from one reading of the clock.
  LocalDateTime localTime(uint32_t& microseconds) const;
  // Machine time at which the local time's second next changes.
  uint64_t nextLocalSecondAt() const;

  // Days since 1970-01-01 for a civil date, and back; weekday from days.
  static int64_t daysFromCivil(int year, unsigned month, unsigned day);
  static LocalDateTime fromEpochSeconds(int64_t seconds, unsigned micro);
  static int64_t toEpochSeconds(const LocalDateTime& t);

 private:
  Clock() = default;
  uint64_t realNow() const;
  bool virtual_ = true;
  uint64_t virtualNow_ = 0;
  int64_t startEpoch_ = 0;  // virtual: start as seconds of local time since 1970
  std::chrono::steady_clock::time_point realStart_{};
  // The last second converted (seconds since 1970: local on the virtual
  // clock, UTC on the real one) and its local date and time.
  mutable int64_t convertedSecond_ = INT64_MIN;
  mutable LocalDateTime converted_{};
};

}  // namespace tarvo::platform
