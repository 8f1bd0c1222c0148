// The virtual PC: owns every unit, the clock and the interrupt delivery.
//
// Host events reach the machine only when the program calls into it (a port
// access, a BIOS, DOS or driver call, a wait): that is where the virtual PC's
// interrupts happen. Every public entry point of a unit that the program calls
// starts with Machine::service().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/config.h"
#include "platform/hostlink.h"
#include "platform/memory.h"
#include "platform/types.h"

namespace tarvo::platform {

class Vga;
class Scanout;
class VideoBios;
class Keyboard;
class MouseDriver;
class Dos;
class Xms;
class Ems;
class Rtc;
class SystemBios;
class Speaker;
class NetWare;
class Cpu;

class Machine {
 public:
  Machine(const MachineConfig& config, Clock clock);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  uint64_t now() const { return clock_.now(); }
  Memory& memory() { return memory_; }

  Vga& vga() { return *vga_; }
  Scanout& scanout() { return *scanout_; }
  VideoBios& videoBios() { return *videoBios_; }
  Keyboard& keyboard() { return *keyboard_; }
  MouseDriver& mouse() { return *mouse_; }
  Dos& dos() { return *dos_; }
  Xms& xms() { return *xms_; }
  Ems& ems() { return *ems_; }
  Rtc& rtc() { return *rtc_; }
  SystemBios& systemBios() { return *systemBios_; }
  Speaker& speaker() { return *speaker_; }
  NetWare& netware() { return *netware_; }
  Cpu& cpu() { return *cpu_; }

  void setHostLink(HostLink* host) {
    host_ = host;
    lastServiceTime_ = HostLink::kNever;
    callsUntilClockLook_ = 1;
  }
  HostLink* hostLink() { return host_; }

  // Port I/O, routed to the unit that owns the port. Unknown ports read 0xFF.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // Low byte to port, high byte to port + 1, as one OUT DX, AX.
  void outWord(uint16_t port, uint16_t value);

  // The interrupt flag and the interrupt vector table.
  void disableInterrupts() { interruptsEnabled_ = false; }
  void enableInterrupts();
  bool interruptsEnabled() const { return interruptsEnabled_; }
  InterruptVector vector(uint8_t number) const { return vectors_[number]; }
  void setVector(uint8_t number, const InterruptVector& v) { vectors_[number] = v; }

  // Interrupt controller: IRQ 1 (keyboard) is delivered through vector 9 when
  // the keyboard has a byte, interrupts are enabled and the previous one has
  // been acknowledged (0x20 to port 0x20).
  bool keyboardIrqInService() const { return irq1InService_; }

  // Delivers due host events and pending interrupts. Events become due only
  // as time moves, so while the clock stands still (drawing between two
  // waits) this is a few compares.
  void service() {
    if (exitRequested_ || (!inService_ && (keyboardByteQueued_ || timersAdded_ || timeMoved())))
      serviceDue();
  }
  // The keyboard queued a byte for interrupt 9.
  void noteKeyboardByte() { keyboardByteQueued_ = true; }

  // Waiting. All waits deliver events and interrupts while they last.
  void waitUntil(uint64_t t);               // machine time in microseconds
  void pause(uint64_t microseconds) { waitUntil(now() + microseconds); }
  void halt();                              // until the next event (HLT)
  void idlePoll(IdleUse use = IdleUse::kPoll);  // a poll for input found nothing
  // On the real clock a wait shorter than this passes while the machine
  // looks at the clock: a sleep would last a millisecond at least.
  static constexpr uint64_t kShortestSleepUs = 1000;

  // Timers the units schedule (a BIOS timed wait, a speaker tone...): the
  // callback runs from service() once the clock reaches `at`.
  void scheduleTimer(uint64_t at, std::function<void()> callback);

  // The displayed picture: units call notePictureChange() when they change
  // what scan-out would show, and scan-out then converts the whole picture
  // again. The adapter and the mouse driver call noteTrackedPictureChange()
  // instead: what they change, scan-out finds by itself (the video memory
  // written, the registers and the pointer it compares), and it converts
  // only that.
  void notePictureChange() { fullPictureGeneration_ = ++pictureGeneration_; }
  void noteTrackedPictureChange() { ++pictureGeneration_; }
  uint64_t pictureGeneration() const { return pictureGeneration_; }
  uint64_t fullPictureGeneration() const { return fullPictureGeneration_; }

  // The next time the second changes on the clocks a program reads the time
  // of day from: the local time DOS reports and the RTC. Changes a few
  // milliseconds apart are taken as one, at the later.
  uint64_t nextSecondChange() const;

  // Ending the run. endProgram unwinds to the host by throwing ProgramExit.
  [[noreturn]] void endProgram(int code);
  // A front end asks for the run to end; the next service() ends it, unless
  // an ExitHold stands: then the first service() after the last hold.
  void requestExit(int code) { exitRequested_ = true; exitCode_ = code; }
  // While one lives, a requested exit waits (a save of several files must
  // not be cut between two of them).
  class ExitHold {
   public:
    explicit ExitHold(Machine& machine) : machine_(machine) { ++machine_.exitHolds_; }
    ~ExitHold() { --machine_.exitHolds_; }
    ExitHold(const ExitHold&) = delete;
    ExitHold& operator=(const ExitHold&) = delete;

   private:
    Machine& machine_;
  };

  // Where standard output goes on the host (UTF-8). Default: the process's stdout.
  void setStdoutSink(std::function<void(std::string_view)> sink) { stdoutSink_ = std::move(sink); }
  void hostStdout(std::string_view utf8);

 private:
  void serviceDue();
  // The real clock moves on all the time, and reading it costs more than a
  // port access: while the program draws it is looked at only every few
  // calls. Waits look at it at once (lookAtClock()).
  static constexpr int kCallsPerClockLook = 256;
  bool timeMoved() {
    if (!clock_.isVirtual()) {
      if (--callsUntilClockLook_ > 0) return false;
      callsUntilClockLook_ = kCallsPerClockLook;
    }
    return clock_.now() != lastServiceTime_;
  }
  void lookAtClock() { callsUntilClockLook_ = 1; }
  void dispatchInterrupts();
  void runDueTimers();
  uint64_t nextTimerTime() const;
  void sleepOnce();

  MachineConfig config_;
  Clock clock_;
  Memory memory_;
  HostLink* host_ = nullptr;

  std::unique_ptr<Vga> vga_;
  std::unique_ptr<Scanout> scanout_;
  std::unique_ptr<VideoBios> videoBios_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<MouseDriver> mouse_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Xms> xms_;
  std::unique_ptr<Ems> ems_;
  std::unique_ptr<Rtc> rtc_;
  std::unique_ptr<SystemBios> systemBios_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<NetWare> netware_;
  std::unique_ptr<Cpu> cpu_;

  InterruptVector vectors_[256]{};
  bool interruptsEnabled_ = true;
  bool irq1InService_ = false;
  bool inService_ = false;
  uint64_t lastServiceTime_ = HostLink::kNever;
  bool timersAdded_ = false;
  int callsUntilClockLook_ = 1;
  bool keyboardByteQueued_ = false;
  bool exitRequested_ = false;
  int exitHolds_ = 0;
  int exitCode_ = 0;
  uint64_t pictureGeneration_ = 1;
  uint64_t fullPictureGeneration_ = 1;

  struct Timer {
    uint64_t at;
    uint64_t order;
    std::function<void()> callback;
  };
  std::vector<Timer> timers_;
  uint64_t timerOrder_ = 0;

  std::function<void(std::string_view)> stdoutSink_;
};

}  // namespace tarvo::platform
