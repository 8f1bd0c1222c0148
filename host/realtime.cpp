#include "host/realtime.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "host/broadcastsource.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "platform/speaker.h"

namespace tarvo::host {

RealTimeFrontEnd::RealTimeFrontEnd(platform::Machine& machine, RealTimeDisplay& displayPart,
                                   RealTimeInput& inputPart, ScriptRunner* script, std::ostream* err,
                                   HostInput* input)
    : displayPart_(displayPart),
      inputPart_(inputPart),
      machineInput_(input ? nullptr : std::make_unique<MachineInput>(machine)),
      input_(input ? input : machineInput_.get()),
      hold_(machine, *input_),
      script_(script),
      err_(err) {}

void RealTimeFrontEnd::deliver(platform::Machine& machine) {
  const uint64_t now = machine.now();
  if (script_ && !scriptFailed_) {
    std::string error;
    if (!script_->deliverDue(machine, *input_, error)) {
      if (err_) *err_ << error << '\n';
      scriptFailed_ = true;
      machine.requestExit(2);
    }
  }
  // Called at every port access: look at the host's events only every
  // millisecond (every 250 ms while the front end is quiet).
  if (!pumped_ || now - lastPump_ >= (quiet(now) ? kQuietPumpIntervalUs : kPumpIntervalUs))
    pump(machine);
  displayPart_.tone(machine.speaker().frequency(), now);
  presentIfChanged(machine, false);
}

uint64_t RealTimeFrontEnd::nextEventTime(const platform::Machine& machine) {
  uint64_t next = hold_.heldUntil();
  if (script_ && !scriptFailed_ && !script_->ranOut(machine.now()))
    next = std::min(next, script_->nextTime());
  if (machine.pictureGeneration() != shownGeneration_)
    next = std::min(next, lastPresent_ + kFrameIntervalUs);
  return next;
}

bool RealTimeFrontEnd::quiet(uint64_t now) const {
  return inputPart_.canWaitQuietly() && now - lastActivity_ >= kQuietAfterUs;
}

void RealTimeFrontEnd::sleepUntil(platform::Machine& machine, uint64_t until) {
  presentIfChanged(machine, true);
  until = std::min(until, nextEventTime(machine));
  const uint64_t now = machine.now();
  if (now >= until) return;
  const int ms = int(std::min<uint64_t>((until - now + 999) / 1000, 1000));
  if (hold_.heldUntil() != kNever) {
    // A release waits at the head of the queue; what comes after it waits too.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    pump(machine);
    return;
  }
  if (quiet(now)) {
    if (inputPart_.eventsUnseen()) {
      pump(machine);
      if (!quiet(machine.now())) return;
    }
    if (inputPart_.waitQuietly(ms, channel_ ? channel_->fd() : -1) ||
        machine.now() - lastPump_ >= kQuietPumpIntervalUs)
      pump(machine);
    return;
  }
  // Wakes early for a host event, which is then handled at once. The wait
  // has looked at the host's events already, so a quiet wake-up needs no
  // further look for a while. A broadcast sender cannot wake it: while a
  // channel is open it looks at that every 10 ms.
  if (inputPart_.waitForEvent(channel_ ? std::min(ms, 10) : ms)) {
    pump(machine);
  } else {
    lastPump_ = machine.now();
    pollChannel(machine);
  }
}

void RealTimeFrontEnd::pollChannel(platform::Machine& machine) {
  if (channel_) channel_->poll(machine.netware());
}

void RealTimeFrontEnd::pump(platform::Machine& machine) {
  pumped_ = true;
  lastPump_ = machine.now();
  pollChannel(machine);
  hold_.beginPump(lastPump_);
  if (inputPart_.pump(machine, hold_)) lastActivity_ = lastPump_;
}

void RealTimeFrontEnd::presentIfChanged(platform::Machine& machine, bool waiting) {
  const uint64_t generation = machine.pictureGeneration();
  if (generation == shownGeneration_) return;
  const uint64_t now = machine.now();
  if (changedSince_ == kNever) changedSince_ = now;
  if (firstPresentAt_ != kNever) {
    if (now - lastPresent_ < kFrameIntervalUs) return;
    if (!waiting && now - changedSince_ < kBusyPresentUs && now - lastPresent_ < kStillUs) return;
  }
  shownGeneration_ = generation;
  changedSince_ = kNever;
  platform::Scanout& scanout = machine.scanout();
  const platform::Frame& frame = scanout.frame();  // scans out what changed
  // A change that left the picture as it was (a register written with the
  // value it had) sends nothing.
  const int sent = displayPart_.show(frame, scanout.changes());
  if (sent > 0) {
    lastPresent_ = now;
    if (firstPresentAt_ == kNever) firstPresentAt_ = now;
    ++framesPresented_;
  }
  if (sent >= 0) scanout.forgetChanges();  // without a surface they wait for one
}

void RealTimeFrontEnd::present(const platform::Frame& frame) {
  displayPart_.showWhole(frame);
  ++framesPresented_;
}

}  // namespace tarvo::host
