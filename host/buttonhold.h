// The button hold of a real-time front end: a button goes up no sooner than
// kShortestPressUs after it went down, so that the program's polls see even
// a touchpad's tap. The input part hands its events through this HostInput
// and, before it takes a release off its queue, asks holdsRelease(); a
// release that must wait stays queued, and what came after it waits too.
#pragma once

#include <cstdint>
#include <string>

#include "host/hostinput.h"
#include "platform/hostlink.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::host {

class ButtonHold final : public HostInput {
 public:
  static constexpr uint64_t kShortestPressUs = 40'000;

  ButtonHold(platform::Machine& machine, HostInput& to) : machine_(machine), to_(to) {}

  // A pump starts at machine time `now`: no release is held yet.
  void beginPump(uint64_t now) {
    pumpAt_ = now;
    heldUntil_ = platform::HostLink::kNever;
  }
  // True when letting button `bit` (1 left, 2 right, 4 middle) go up now
  // would end its press too soon; heldUntil() then says until when.
  bool holdsRelease(uint16_t bit);
  uint64_t heldUntil() const { return heldUntil_; }

  void keyDown(platform::ScanKey key) override { to_.keyDown(key); }
  void keyUp(platform::ScanKey key) override { to_.keyUp(key); }
  void typeCharacter(uint8_t cp437) override { to_.typeCharacter(cp437); }
  void placePointer(uint16_t x, uint16_t y) override { to_.placePointer(x, y); }
  // Notes when each button of `mask` that was up went down.
  void buttons(uint16_t mask) override;
  void motion(int dx, int dy) override { to_.motion(dx, dy); }
  void follow(int x, int y, int dx, int dy) override { to_.follow(x, y, dx, dy); }
  void broadcast(const std::string& cp437) override { to_.broadcast(cp437); }

 private:
  platform::Machine& machine_;
  HostInput& to_;
  uint16_t down_ = 0;        // the buttons as the PC sees them
  uint64_t pressedAt_[3]{};  // machine time each went down
  uint64_t pumpAt_ = 0;
  uint64_t heldUntil_ = platform::HostLink::kNever;
};

}  // namespace tarvo::host
