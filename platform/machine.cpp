#include "platform/machine.h"

#include <algorithm>
#include <cstdio>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/keyboard.h"
#include "platform/mousedriver.h"
#include "platform/netware.h"
#include "platform/rtc.h"
#include "platform/scanout.h"
#include "platform/speaker.h"
#include "platform/systembios.h"
#include "platform/vga.h"
#include "platform/vgaports.h"
#include "platform/videobios.h"
#include "platform/xms.h"

namespace tarvo::platform {

Machine::Machine(const MachineConfig& config, Clock clock)
    : config_(config), clock_(clock) {
  vga_ = std::make_unique<Vga>(*this);
  memory_.attachVga(vga_.get());
  scanout_ = std::make_unique<Scanout>(*this);
  videoBios_ = std::make_unique<VideoBios>(*this);
  keyboard_ = std::make_unique<Keyboard>(*this);
  mouse_ = std::make_unique<MouseDriver>(*this);
  dos_ = std::make_unique<Dos>(*this);
  xms_ = std::make_unique<Xms>(*this);
  ems_ = std::make_unique<Ems>(*this);
  rtc_ = std::make_unique<Rtc>(*this);
  systemBios_ = std::make_unique<SystemBios>(*this);
  speaker_ = std::make_unique<Speaker>(*this);
  netware_ = std::make_unique<NetWare>(*this);
  cpu_ = std::make_unique<Cpu>(*this);
}

Machine::~Machine() = default;

uint8_t Machine::in(uint16_t port) {
  service();
  switch (port) {
    case 0x20: return 0;  // no IRQ pending as seen by the program
    case 0x60: case 0x64: return keyboard_->in(port);
    case 0x42: case 0x43: case 0x61: return speaker_->in(port);
    case 0x70: case 0x71: return rtc_->in(port);
    default: break;
  }
  if (vga::isVgaPort(port))
    return vga_->in(port);
  return 0xFF;
}

void Machine::out(uint16_t port, uint8_t value) {
  service();
  switch (port) {
    case 0x20:
      if (value == 0x20) irq1InService_ = false;  // non-specific end of interrupt
      dispatchInterrupts();
      return;
    case 0x60: case 0x64: keyboard_->out(port, value); return;
    case 0x42: case 0x43: case 0x61: speaker_->out(port, value); return;
    case 0x70: case 0x71: rtc_->out(port, value); return;
    default: break;
  }
  if (vga::isVgaPort(port))
    vga_->out(port, value);
}

void Machine::outWord(uint16_t port, uint16_t value) {
  // The adapter's index and data pairs, the word writes the drawing code
  // makes all the time, go straight to it.
  if (port == vga::kSequencerIndexPort || port == vga::kGraphicsIndexPort || port == vga::kCrtcIndexPort) {
    service();
    vga_->out(port, uint8_t(value));
    vga_->out(uint16_t(port + 1), uint8_t(value >> 8));
    return;
  }
  out(port, uint8_t(value));
  out(uint16_t(port + 1), uint8_t(value >> 8));
}

void Machine::enableInterrupts() {
  interruptsEnabled_ = true;
  dispatchInterrupts();
}

void Machine::serviceDue() {
  if (exitRequested_ && exitHolds_ == 0) {
    exitRequested_ = false;
    endProgram(exitCode_);
  }
  if (inService_) return;
  const uint64_t t = clock_.now();
  if (t != lastServiceTime_ || timersAdded_) {
    lastServiceTime_ = t;
    timersAdded_ = false;
    inService_ = true;
    struct Reset { bool& flag; ~Reset() { flag = false; } } reset{inService_};
    if (host_) host_->deliver(*this);
    runDueTimers();
  }
  if (exitRequested_ && exitHolds_ == 0) {
    exitRequested_ = false;
    endProgram(exitCode_);
  }
  dispatchInterrupts();
}

void Machine::dispatchInterrupts() {
  // An INT clears the interrupt flag until IRET: the next byte waits for the
  // handler to return unless the handler enables interrupts itself.
  while (interruptsEnabled_ && !irq1InService_ && keyboard_->hasPendingByte()) {
    irq1InService_ = true;
    keyboard_->latchNextByte();
    interruptsEnabled_ = false;
    struct Iret { bool& flag; ~Iret() { flag = true; } } iret{interruptsEnabled_};
    vectors_[9](*this);
  }
  keyboardByteQueued_ = keyboard_->hasPendingByte();
}

void Machine::scheduleTimer(uint64_t at, std::function<void()> callback) {
  timers_.push_back(Timer{at, timerOrder_++, std::move(callback)});
  timersAdded_ = true;
}

uint64_t Machine::nextTimerTime() const {
  uint64_t next = HostLink::kNever;
  for (const auto& t : timers_) next = std::min(next, t.at);
  return next;
}

void Machine::runDueTimers() {
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->at <= clock_.now() &&
          (due == timers_.end() || it->at < due->at || (it->at == due->at && it->order < due->order)))
        due = it;
    }
    if (due == timers_.end()) return;
    auto callback = std::move(due->callback);
    timers_.erase(due);
    callback();
  }
}

void Machine::waitUntil(uint64_t t) {
  lookAtClock();
  service();
  while (clock_.now() < t) {
    uint64_t next = std::min(t, nextTimerTime());
    if (host_) next = std::min(next, host_->nextEventTime(*this));
    next = std::max(next, clock_.now() + 1);
    if (clock_.isVirtual()) {
      clock_.advanceTo(next);
    } else if (host_ && next - clock_.now() >= kShortestSleepUs) {
      host_->sleepUntil(*this, next);
    }
    lookAtClock();
    service();
  }
}

uint64_t Machine::nextSecondChange() const {
  // The RTC starts on the local time's second, so the two change together
  // unless the host's clock has been set since.
  const uint64_t local = clock_.nextLocalSecondAt(), rtc = rtc_->nextSecondChange();
  constexpr uint64_t kTogether = 3000;
  const uint64_t first = std::min(local, rtc), second = std::max(local, rtc);
  return second - first <= kTogether ? second : first;
}

// In real time both sleep until something can happen: a timer, a host event
// (the front end wakes for those), a new second on a clock the program
// reads; a host event ends the sleep early. Virtually a halt moves to the
// next timer or host event.
void Machine::halt() {
  if (clock_.isVirtual() || !host_) {
    uint64_t next = nextTimerTime();
    if (host_) next = std::min(next, host_->nextEventTime(*this));
    if (next == HostLink::kNever || next <= now()) next = now() + 1000;
    waitUntil(next);
    return;
  }
  sleepOnce();
}

void Machine::idlePoll(IdleUse use) {
  if (host_) host_->inputIdle(*this);
  if (clock_.isVirtual()) {
    uint64_t next = now() + 1000;
    // A held button repeats a click at every pass, as a poll loop does.
    if (use == IdleUse::kWait && !mouse_->buttonHeld()) {
      uint64_t until = std::min(nextTimerTime(), nextSecondChange());
      if (host_) until = std::min(until, host_->nextEventTime(*this));
      if (until > now()) next = until;
    }
    waitUntil(next);
  } else if (host_) {
    sleepOnce();
  } else {
    service();
  }
}

void Machine::sleepOnce() {
  lookAtClock();
  service();
  const uint64_t next = std::min(nextTimerTime(), nextSecondChange());
  if (next > now() && next - now() < kShortestSleepUs) {
    waitUntil(next);
    return;
  }
  if (host_) host_->sleepUntil(*this, next);
  lookAtClock();
  service();
}

void Machine::endProgram(int code) { throw ProgramExit{code}; }

void Machine::hostStdout(std::string_view utf8) {
  if (stdoutSink_) {
    stdoutSink_(utf8);
  } else {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace tarvo::platform
