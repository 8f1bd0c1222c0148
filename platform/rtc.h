// The real-time clock and CMOS RAM (MC146818): port 0x70 selects a register
// (bit 7, the NMI mask, is ignored), port 0x71 reads or writes it.
//
// The time registers follow the machine clock's local time, in BCD and 24-hour
// form (status B = 0x02). Like a real RTC it is set once, at switch-on, and
// then counts machine time: a later change of the host's wall clock is not seen. Status A shows update-in-progress (bit 7) during the
// last 244 µs before each second. On the virtual clock every read of port
// 0x71 costs one I/O cycle (1 µs) of machine time, so a loop polling for the
// end of an update ends by itself; the real clock moves on by itself, and
// waiting for it there would cost more than the read.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace tarvo::platform {

class Machine;

class Rtc {
 public:
  static constexpr uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kWeekday = 0x06,
                           kDay = 0x07, kMonth = 0x08, kYear = 0x09, kStatusA = 0x0A,
                           kStatusB = 0x0B, kStatusC = 0x0C, kStatusD = 0x0D, kCentury = 0x32;
  static constexpr uint32_t kUpdateWindowUs = 244;

  explicit Rtc(Machine& machine);

  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // Host side: a register's value now, without the I/O cycle.
  uint8_t peek(uint8_t reg) const;
  // Machine time at which the seconds register next changes.
  uint64_t nextSecondChange() const;

 private:
  Machine& machine_;
  int64_t startEpoch_ = 0;  // local time at switch-on, seconds since 1970
  int64_t origin_ = 0;      // machine time at which that second began
  uint8_t index_ = kStatusD;
  uint8_t ram_[128] = {};
  mutable int64_t convertedSecond_ = INT64_MIN;  // the last second converted to a date
  mutable LocalDateTime converted_{};  // CMOS RAM from 0x0E; the clock registers are computed
};

}  // namespace tarvo::platform
