/*
 * Probes the hardware and drivers, and gives the program its text snapshot, timed waits, clock and
 * speaker. detectMachine clears the stored results and then runs the probes one after another;
 * they write into the MachineState of the current Device, and the XMS and EMS probes return early
 * when they find no driver. The other calls share that state too: captureTextScreen comes before
 * copyTextScreen and startTimedWait before waitTimedWait, while readDate and readTime each refresh
 * their own part of dateTime.
 */
#include "device/machine.h"

#include <algorithm>

#include "device/device.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/mousedriver.h"
#include "platform/rtc.h"
#include "platform/speaker.h"
#include "platform/systembios.h"
#include "platform/videobios.h"
#include "platform/xms.h"

namespace tarvo::device {

namespace {

constexpr uint16_t kNoAdapter = 0xFFFF;
constexpr uint8_t kXmsInstalled = 0x80;
constexpr uint16_t kXmsMinimumVersion = 0x0200;
constexpr uint16_t kCmosIndexPort = 0x70;
constexpr uint16_t kCmosDataPort = 0x71;
constexpr uint8_t kUpdateInProgress = 0x80;
constexpr uint32_t kAlignmentCheck = 1u << 18;
constexpr uint32_t kIdFlag = 1u << 21;
constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kPitChannel2Port = 0x42;
constexpr uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerOn = 0x03;           // timer gate and speaker data
constexpr uint16_t kLowestTone = 19;           // 1 193 182 / 19 still fits 16 bits

MachineState& state() { return dev().machine; }
MachineInfo& info() { return dev().machine.info; }

void detectDisplay() {
  uint8_t vesa[256] = {};
  const uint16_t ax = pc().videoBios().vesaControllerInfo(vesa);
  // VESA reports success as AX = 0x004F: 0x4F in AL means the function exists, 0 in AH that it
  // worked.
  if ((ax & 0xFF) == 0x4F && (ax >> 8) == 0) {
    // The major version is in the higher byte, so bytes 4 and 5 holding 2 and 1 give 102.
    info().vesaVersion = uint16_t(vesa[5] * 100 + vesa[4]);
    info().vesaOemName = platform::FarPtr{uint16_t(vesa[8] | vesa[9] << 8), uint16_t(vesa[6] | vesa[7] << 8)};
    info().adapter = 1;
    return;
  }
  uint8_t active = 0, alternate = 0;
  const uint8_t al = pc().videoBios().displayCombination(active, alternate);
  // The signed comparison makes an unrecognised display, 0xFF, count as -1 and so as no adapter.
  info().adapter = al == 0x1A && int8_t(active) >= 8 ? 0 : kNoAdapter;
}

void detectDos() {
  uint8_t major = 0, minor = 0, oem = 0;
  pc().dos().getVersion(major, minor, oem);
  if (major == 6 && minor == 0 && oem == 0) major = 7;
  info().dosVersion = uint16_t(major * 100 + minor);
}

void detectXms() {
  platform::Xms& xms = pc().xms();
  if (xms.installationCheck() != kXmsInstalled) return;
  // The entry is kept even when the version turns out too old, so a non-null xmsEntry does not
  // imply xmsPresent. The XMS screen store tests only the entry.
  state().xmsEntry = xms.entryPoint();
  uint16_t revision = 0, hma = 0;
  info().xmsPresent = xms.version(revision, hma) >= kXmsMinimumVersion ? 1 : 0;
}

void detectEms() {
  // A vector with segment 0 has no handler behind it, so the driver must not be called.
  if (pc().dos().getVector(0x67).address.segment == 0) return;
  info().emsPresent = pc().ems().getStatus() == 0 ? 1 : 0;
}

// A flag bit of EFLAGS that takes both values can be toggled.
bool toggles(platform::Cpu& cpu, uint32_t bit) {
  return ((cpu.eflagsAfterWrite(bit) ^ cpu.eflagsAfterWrite(0)) & bit) != 0;
}

uint16_t processorClass() {
  platform::Cpu& cpu = pc().cpu();
  // An 8086 reads the top four FLAGS bits as ones whatever was written. A 286 in real mode keeps
  // bits 12 to 14 at zero, which the next test uses; a processor that passes both is at least
  // class 3.
  if ((cpu.flagsAfterWrite(0x0000) & 0xF000) == 0xF000) return 0;
  if ((cpu.flagsAfterWrite(0x7000) & 0x7000) == 0) return 2;
  // The 32-bit flag tests run with interrupts off; a real one also needs
  // the stack aligned to 4, or setting AC would fault.
  const bool interrupts = pc().interruptsEnabled();
  pc().disableInterrupts();
  uint16_t cls = 3;
  // AC can be toggled from the 486 on, and ID only where CPUID exists, so ID is tested only after
  // AC has passed.
  if (toggles(cpu, kAlignmentCheck)) cls = toggles(cpu, kIdFlag) ? 5 : 4;
  if (interrupts) pc().enableInterrupts();
  return cls;
}

// Only the no-wait forms until a coprocessor is known to be there.
uint16_t coprocessorClass() {
  platform::Cpu& cpu = pc().cpu();
  cpu.fninit();
  uint16_t control = cpu.fnstcw(0x0000);
  // FNINIT leaves the control word at 0x037F. Without a coprocessor nothing stores a word, and the
  // high byte is not 0x03.
  if ((control >> 8) != 0x03) return 0;
  // Bit 7 is cleared and FDISI then tries to set it. Only the 8087 obeys that instruction; later
  // coprocessors ignore it, so a set bit means class 1.
  cpu.fldcw(uint16_t(control & ~0x0080));
  cpu.fdisi();
  if (cpu.fnstcw(0x0000) & 0x0080) return 1;
  cpu.fninit();
  // After FNINIT a 287 treats plus and minus infinity as equal, while a 387 tells them apart.
  return cpu.infinityEqualsNegation() ? 2 : 3;
}

void detectProcessors() {
  const uint16_t cpuClass = processorClass();
  const uint16_t fpuClass = coprocessorClass();
  info().cpuClass = cpuClass;
  // An 8087 (class 1) is the coprocessor of the 8086 class (0).
  const bool suits = cpuClass == 5 || (cpuClass == 4 && fpuClass == 3) || fpuClass == cpuClass ||
                     (cpuClass == 0 && fpuClass == 1);
  // The test for 0 is needed because two classes of 0 are equal and would otherwise pass as a
  // matching pair.
  info().coprocessor = fpuClass != 0 && suits ? 1 : 0;
}

void detectMouse() {
  uint16_t buttons = 0;
  pc().mouse().reset(buttons);
  uint8_t major = 0, minor = 0, type = 0, irq = 0;
  pc().mouse().versionInfo(major, minor, type, irq);
  // Drivers report their version in BCD (8.20 as 08h, 20h).
  auto fromBcd = [](uint8_t v) { return uint16_t((v >> 4) * 10 + (v & 0x0F)); };
  info().mouseVersion = uint16_t(fromBcd(major) * 100 + fromBcd(minor));
  info().mouseType = type;
  info().mouseIrq = irq;
}

}  // namespace

void detectMachine() {
  info() = MachineInfo{};
  state().xmsEntry = platform::FarPtr{};
  detectDisplay();
  detectDos();
  detectXms();
  detectEms();
  detectProcessors();
  detectMouse();
}

bool stationLocked() { return pc().config().locked; }

void captureTextScreen() {
  platform::VideoBios& bios = pc().videoBios();
  for (uint8_t row = 0; row < 25; ++row) {
    for (uint8_t column = 0; column < 80; ++column) {
      bios.setCursorPosition(0, row, column);
      // The BIOS reads at the cursor, so the cursor moves through every cell and stays at row 24,
      // column 79. That last cell is index 24 * 80 + 79 = 1999, the end of the snapshot.
      state().textSnapshot[row * 80 + column] = uint8_t(bios.readCharacterAttribute(0));
    }
  }
}

// The buffer must have room for 2000 bytes; no terminator is added.
void copyTextScreen(uint8_t* buffer) {
  std::copy(state().textSnapshot.begin(), state().textSnapshot.end(), buffer);
}

void startTimedWait(uint32_t microseconds) {
  MachineState& s = state();
  // The flag is cleared before the request, since the BIOS sets it when the time is up and a later
  // clear could wipe that out.
  s.timedWaitFlag = 0;
  s.timedWaitLength = microseconds;
  s.timedWaitRefused = !pc().systemBios().startTimedWait(microseconds, &s.timedWaitFlag);
}

void waitTimedWait() {
  MachineState& s = state();
  if (s.timedWaitRefused) {
    s.timedWaitRefused = false;
    pc().pause(s.timedWaitLength);
    // The flag ends as the BIOS would have left it, so a second wait without a new start returns
    // at once.
    s.timedWaitFlag = 0x80;
    return;
  }
  while (s.timedWaitFlag == 0) pc().halt();
}

uint16_t readCmos(uint16_t reg) {
  pc().out(kCmosIndexPort, platform::Rtc::kStatusA);
  while (pc().in(kCmosDataPort) & kUpdateInProgress) {
  }
  // The loop above left status register A selected, so the wanted register has to be selected
  // before the read.
  pc().out(kCmosIndexPort, uint8_t(reg));
  return pc().in(kCmosDataPort);
}

void readDate() {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, weekday = 0;
  pc().dos().getDate(year, month, day, weekday);
  DateTimeInfo& d = state().dateTime;
  d.year = year;
  d.month = month;
  d.day = day;
  d.weekday = weekday;
}

void readTime() {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
  pc().dos().getTime(hour, minute, second, hundredths);
  state().dateTime.hour = hour;
  state().dateTime.minute = minute;
}

void delayMilliseconds(uint16_t milliseconds) { pc().pause(uint64_t(milliseconds) * 1000); }

void sound(uint16_t hertz) {
  if (hertz < kLowestTone) return;  // the count would not fit the timer's 16 bits
  // At 440 Hz the count is 2711, or 0x0A97: the timer gets 0x97 first and then 0x0A, the order set
  // by the control byte.
  const uint16_t count = uint16_t(platform::Speaker::kPitHz / hertz);
  pc().out(kPitControlPort, kChannel2SquareWave);
  pc().out(kPitChannel2Port, uint8_t(count));
  pc().out(kPitChannel2Port, uint8_t(count >> 8));
  // Port 0x61 has other uses as well, so only the two speaker bits are changed.
  pc().out(kSpeakerPort, uint8_t(pc().in(kSpeakerPort) | kSpeakerOn));
}

void noSound() { pc().out(kSpeakerPort, uint8_t(pc().in(kSpeakerPort) & ~kSpeakerOn)); }

}  // namespace tarvo::device
