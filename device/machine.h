// Machine detection, the DOS text-screen snapshot, timed wait, RTC, date and time.
#pragma once

#include <array>
#include <cstdint>

#include "platform/types.h"

namespace tarvo::device {

struct MachineInfo {
  uint16_t adapter = 0;  // 1 VESA, 0 VGA, 0xFFFF (-1) none
  uint16_t vesaVersion = 0;
  platform::FarPtr vesaOemName;
  uint16_t dosVersion = 0;
  uint16_t xmsPresent = 0;
  uint16_t emsPresent = 0;
  uint16_t cpuClass = 0;
  uint16_t coprocessor = 0;
  uint16_t mouseVersion = 0;
  uint16_t mouseType = 0;
  uint16_t mouseIrq = 0;
};

struct DateTimeInfo {
  uint16_t year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0;
};

struct MachineState {
  MachineInfo info;
  DateTimeInfo dateTime;
  std::array<uint8_t, 2000> textSnapshot{};
  platform::FarPtr xmsEntry;
  uint8_t timedWaitFlag = 0;
};

}  // namespace tarvo::device
