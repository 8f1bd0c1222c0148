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
  // A wait the BIOS refused is waited out by a pause of its length.
  bool timedWaitRefused = false;
  uint32_t timedWaitLength = 0;
};

// Fills MachineInfo and the XMS driver entry. Without a VGA adapter is -1;
// a mouse driver that does not report version, type and interrupt leaves
// those three 0.
void detectMachine();
// A locked station (the machine setting lock = 1): its user reaches neither
// the menu editor nor the DOS shell.
bool stationLocked();
// The 80 x 25 characters of text page 0, without attributes.
void captureTextScreen();
void copyTextScreen(uint8_t* buffer);

// Starts a BIOS wait and blocks until it has elapsed. When the BIOS refuses
// the request (carry set), waitTimedWait pauses for the time asked instead,
// so the caller's pace holds and nothing waits for a flag no one sets.
void startTimedWait(uint32_t microseconds);
void waitTimedWait();

// A CMOS register, read once the RTC is not updating; the value is in the low byte.
uint16_t readCmos(uint16_t reg);
// Refresh year, month, day and weekday, respectively hour and minute.
void readDate();
// A plain wait, as the run-time library's delay gives it.
void delayMilliseconds(uint16_t milliseconds);
void readTime();

// The PC speaker, as the run-time library's Sound and NoSound drive it:
// timer channel 2 at `hertz`, gated onto the speaker, and off again.
void sound(uint16_t hertz);
void noSound();

}  // namespace tarvo::device
