// The real-time core that every front end on the host's clock shares: it
// sleeps until the next timer, host event or second, plays a script in real
// time, polls the broadcast channel, holds a button release until the press
// has lasted, paces the frames and follows the speaker. What a front end adds
// is two small parts: a display part that shows the frame's changed parts
// and sounds the tone, and an input part that turns the host's events into
// HostInput calls and waits for them.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "host/buttonhold.h"
#include "host/hostinput.h"
#include "host/scriptrunner.h"
#include "platform/hostlink.h"

namespace tarvo::platform {
struct Frame;
struct FrameChanges;
}  // namespace tarvo::platform

namespace tarvo::host {

class BroadcastSource;

// The display part of a real-time front end.
class RealTimeDisplay {
 public:
  virtual ~RealTimeDisplay() = default;
  // Shows the parts of `frame` that `changes` names. Returns how many parts
  // it sent: 0 when the picture came out as it was, -1 when it can show
  // nothing now (the changes then wait for the next call).
  virtual int show(const platform::Frame& frame, const platform::FrameChanges& changes) = 0;
  // Shows all of `frame`, whatever was shown before.
  virtual void showWhole(const platform::Frame& frame) = 0;
  // The speaker's tone now (0: silent), at machine time `nowUs`.
  virtual void tone(uint32_t frequency, uint64_t nowUs) = 0;
};

// The input part of a real-time front end.
class RealTimeInput {
 public:
  virtual ~RealTimeInput() = default;
  // Hands the host events that have come in to `to`, in order, and stops
  // before a button release that `to` holds (that and what follows stay
  // queued). True when it handled any event.
  virtual bool pump(platform::Machine& machine, ButtonHold& to) = 0;
  // Sleeps up to `ms` milliseconds, until a host event comes; true when one did.
  virtual bool waitForEvent(int ms) = 0;
  // True when it can sleep on a descriptor of its own, which costs less than
  // waitForEvent() and sees only what arrives there.
  virtual bool canWaitQuietly() const = 0;
  // Sleeps up to `ms` milliseconds on that descriptor and `fd` (-1: none);
  // true when either has something to read or a signal came.
  virtual bool waitQuietly(int ms, int fd) = 0;
  // True when events may have arrived since the last pump that a quiet wait
  // would not see (read off the descriptor by the part's own calls).
  virtual bool eventsUnseen() const = 0;
};

class RealTimeFrontEnd : public platform::HostLink {
 public:
  static constexpr uint64_t kPumpIntervalUs = 1'000;
  // A second after the last host event the front end is quiet: it then waits
  // on the input part's descriptor and pumps only every 250 ms otherwise; a
  // signal wakes it at once.
  static constexpr uint64_t kQuietAfterUs = 1'000'000;
  static constexpr uint64_t kQuietPumpIntervalUs = 250'000;
  static constexpr uint64_t kFrameIntervalUs = 16'667;  // at most 60 frames a second
  // A changed picture is shown when the program next waits, so that what it
  // draws at one go (a saver's step) is shown whole; while it goes on
  // drawing without a wait, after this long. A picture that stood still for
  // kStillUs is shown at its first change, so a key shows its answer at once.
  static constexpr uint64_t kBusyPresentUs = 1'000;
  static constexpr uint64_t kStillUs = 100'000;
  static constexpr uint64_t kShortestPressUs = ButtonHold::kShortestPressUs;

  // Input goes to the machine's units unless `input` is given; `script`
  // (optional) is played in real time; its errors are written to `err`. The
  // core uses the parts until it goes; it does not own them.
  RealTimeFrontEnd(platform::Machine& machine, RealTimeDisplay& displayPart,
                   RealTimeInput& inputPart, ScriptRunner* script = nullptr,
                   std::ostream* err = nullptr, HostInput* input = nullptr);
  RealTimeFrontEnd(const RealTimeFrontEnd&) = delete;
  RealTimeFrontEnd& operator=(const RealTimeFrontEnd&) = delete;

  void deliver(platform::Machine& machine) override;
  uint64_t nextEventTime(const platform::Machine& machine) override;
  void sleepUntil(platform::Machine& machine, uint64_t until) override;

  // Messages from `channel` (nullptr: none) reach the machine's NetWare
  // stand-in while the front end runs; a quiet wait wakes for what comes there.
  void setBroadcastChannel(BroadcastSource* channel) { channel_ = channel; }

  // Shows all of `frame` now, whatever was shown before.
  void present(const platform::Frame& frame);

  // Frames taken from scan-out and shown (only their changed parts are sent).
  uint64_t framesPresented() const { return framesPresented_; }
  uint64_t lastPresentAt() const { return lastPresent_; }  // machine time of the latest
  uint64_t firstPresentAt() const { return firstPresentAt_; }  // machine time; kNever before

 private:
  void pump(platform::Machine& machine);
  // Called wherever the core pumps, so a sender waits no longer than a key.
  void pollChannel(platform::Machine& machine);
  bool quiet(uint64_t now) const;
  // `waiting`: the program is about to wait.
  void presentIfChanged(platform::Machine& machine, bool waiting);

  RealTimeDisplay& displayPart_;
  RealTimeInput& inputPart_;
  std::unique_ptr<MachineInput> machineInput_;
  HostInput* input_;
  ButtonHold hold_;
  ScriptRunner* script_;
  std::ostream* err_;
  BroadcastSource* channel_ = nullptr;

  bool scriptFailed_ = false;
  bool pumped_ = false;
  uint64_t lastPump_ = 0;
  uint64_t lastActivity_ = 0;
  uint64_t shownGeneration_ = 0;
  uint64_t lastPresent_ = 0;
  uint64_t changedSince_ = kNever;  // the picture changed after the last frame shown
  uint64_t framesPresented_ = 0;
  uint64_t firstPresentAt_ = kNever;
};

}  // namespace tarvo::host
