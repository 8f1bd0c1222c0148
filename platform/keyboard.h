// The keyboard: controller (port 0x60), set-1 scan codes through interrupt 9,
// the BIOS default handler with its shift flags and keystroke buffer, int 16h.
#pragma once

#include <cstdint>
#include <deque>

namespace tarvo::platform {

class Machine;

// A key of the PC keyboard by its set-1 make code; extended keys send 0xE0 first.
struct ScanKey {
  uint8_t code = 0;
  bool extended = false;
  friend bool operator==(const ScanKey&, const ScanKey&) = default;
};

class Keyboard {
 public:
  explicit Keyboard(Machine& machine);

  // Host side: a key goes down or up (make / break codes are queued).
  void hostKeyDown(ScanKey key);
  void hostKeyUp(ScanKey key);
  // A character typed on the host (CP437), pressed and released.
  void hostType(uint8_t character);

  // Ports 0x60 (data) and 0x64 (status).
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // Interrupt controller side.
  bool hasPendingByte() const;
  void latchNextByte();

 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
