// Where the front ends send what the user (or a script) does: the host side
// of the virtual PC's keyboard, mouse and network.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keyboard.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::host {

class HostInput {
 public:
  virtual ~HostInput() = default;
  virtual void keyDown(platform::ScanKey key) = 0;
  virtual void keyUp(platform::ScanKey key) = 0;
  virtual void typeCharacter(uint8_t cp437) = 0;
  virtual void placePointer(uint16_t x, uint16_t y) = 0;
  virtual void buttons(uint16_t mask) = 0;  // bit 0 left, 1 right, 2 middle
  virtual void motion(int dx, int dy) = 0;  // mickeys
  // A host pointer over the picture at (x, y), moved by (dx, dy) pixels.
  virtual void follow(int x, int y, int dx, int dy) = 0;
  virtual void broadcast(const std::string& cp437) = 0;
};

// The virtual PC's own units.
class MachineInput final : public HostInput {
 public:
  explicit MachineInput(platform::Machine& machine) : machine_(machine) {}
  void keyDown(platform::ScanKey key) override;
  void keyUp(platform::ScanKey key) override;
  void typeCharacter(uint8_t cp437) override;
  void placePointer(uint16_t x, uint16_t y) override;
  void buttons(uint16_t mask) override;
  void motion(int dx, int dy) override;
  void follow(int x, int y, int dx, int dy) override;
  void broadcast(const std::string& cp437) override;

 private:
  platform::Machine& machine_;
};

}  // namespace tarvo::host
