#include "platform/rtc.h"

#include <algorithm>

#include "platform/machine.h"

namespace tarvo::platform {

namespace {
uint8_t bcd(unsigned v) { return uint8_t((v / 10 % 10) << 4 | v % 10); }

constexpr uint8_t kRateBits = 0x26;      // 32.768 kHz time base, 1024 Hz periodic rate
constexpr uint8_t kStatusBValue = 0x02;  // 24-hour, BCD, no interrupts
constexpr uint8_t kValidRamAndTime = 0x80;
}  // namespace

Rtc::Rtc(Machine& machine) : machine_(machine) {
  // The clock's seconds start where the machine clock's local seconds do, so
  // both change together.
  const Clock& clock = machine.clock();
  uint32_t sub = 0;
  const LocalDateTime t = clock.localTime(sub);
  const uint64_t now = clock.now();
  startEpoch_ = Clock::toEpochSeconds(t);
  origin_ = int64_t(now) - sub;

  const MachineConfig& c = machine.config();
  ram_[0x10] = 0x40;  // drive A: 1.44 MB, no drive B
  ram_[0x14] = uint8_t(0x01 | (c.fpu != FpuKind::None ? 0x02 : 0x00));  // floppy, VGA, FPU
  ram_[0x15] = 0x80;  // base memory 640 KB
  ram_[0x16] = 0x02;
  // An 8086 cannot reach extended memory; otherwise the driver's pool plus the HMA.
  uint16_t extendedKb =
      c.cpu == CpuKind::I86 ? 0 : uint16_t(std::min<uint32_t>(c.xmsKb + 64, 0xFFFF));
  ram_[0x17] = ram_[0x30] = uint8_t(extendedKb);
  ram_[0x18] = ram_[0x31] = uint8_t(extendedKb >> 8);
  uint16_t sum = 0;
  for (int r = 0x10; r <= 0x2D; ++r) sum = uint16_t(sum + ram_[r]);
  ram_[0x2E] = uint8_t(sum >> 8);
  ram_[0x2F] = uint8_t(sum);
}

uint8_t Rtc::in(uint16_t port) {
  machine_.service();
  if (port != 0x71) return 0xFF;  // the index port cannot be read back
  uint8_t value = peek(index_);
  if (machine_.clock().isVirtual()) machine_.waitUntil(machine_.now() + 1);
  return value;
}

void Rtc::out(uint16_t port, uint8_t value) {
  machine_.service();
  if (port == 0x70) {
    index_ = value & 0x7F;
    return;
  }
  // The clock cannot be set or reprogrammed from here; CMOS RAM keeps what is written.
  if (index_ > kStatusD && index_ != kCentury) ram_[index_] = value;
}

uint64_t Rtc::nextSecondChange() const {
  const int64_t sinceOrigin = int64_t(machine_.now()) - origin_;
  return uint64_t(origin_ + (sinceOrigin / 1000000 + 1) * 1000000);
}

uint8_t Rtc::peek(uint8_t reg) const {
  reg &= 0x7F;
  const int64_t sinceOrigin = int64_t(machine_.now()) - origin_;
  const int64_t second = startEpoch_ + sinceOrigin / 1000000;
  if (second != convertedSecond_) {
    converted_ = Clock::fromEpochSeconds(second, 0);
    convertedSecond_ = second;
  }
  const LocalDateTime& t = converted_;
  switch (reg) {
    case kSeconds: return bcd(t.second);
    case kMinutes: return bcd(t.minute);
    case kHours: return bcd(t.hour);
    case kWeekday: return bcd(t.weekday + 1u);
    case kDay: return bcd(t.day);
    case kMonth: return bcd(t.month);
    case kYear: return bcd(t.year % 100u);
    case kCentury: return bcd(t.year / 100u);
    case kStatusA: {
      bool updating = sinceOrigin % 1000000 >= 1000000 - kUpdateWindowUs;
      return uint8_t(kRateBits | (updating ? 0x80 : 0x00));
    }
    case kStatusB: return kStatusBValue;
    case kStatusC: return 0x00;  // no interrupt flags: no RTC interrupt is enabled
    case kStatusD: return kValidRamAndTime;
    case 0x01: case 0x03: case 0x05: return 0x00;  // alarm
    default: return ram_[reg];
  }
}

}  // namespace tarvo::platform
