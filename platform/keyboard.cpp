#include "platform/keyboard.h"

#include "platform/machine.h"
#include "platform/scancodes.h"

namespace tarvo::platform {

namespace {
constexpr uint8_t kLeftShiftCode = 0x2A;
// 8042 status: output buffer full (bit 0), system flag (bit 2, set after the
// self-test), keyboard not inhibited (bit 4).
constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusIdle = 0x14;
}  // namespace

Keyboard::Keyboard(Machine& machine) : machine_(machine), bios_(machine.memory()) {
  machine_.setVector(9, InterruptVector{kBiosHandler, &Keyboard::biosInterrupt, this});
}

// The BIOS's default interrupt 9 handler.
void Keyboard::biosInterrupt(Machine& machine, void* context) {
  auto& keyboard = *static_cast<Keyboard*>(context);
  const uint8_t byte = machine.in(0x60);
  std::optional<uint8_t> character;
  if (keyboard.latched_.carriesCharacter) character = keyboard.latched_.character;
  keyboard.bios_.processByte(byte, character);
  machine.out(0x20, 0x20);
}

void Keyboard::queue(uint8_t value, bool carriesCharacter, uint8_t character) {
  queue_.push_back(QueuedByte{value, carriesCharacter, character});
  machine_.noteKeyboardByte();
}

void Keyboard::hostKeyDown(ScanKey key) {
  if (key.extended) queue(0xE0);
  queue(key.code & 0x7F);
}

void Keyboard::hostKeyUp(ScanKey key) {
  if (key.extended) queue(0xE0);
  queue(key.code | 0x80);
}

void Keyboard::hostType(uint8_t character) {
  if (character == 0) return;
  const auto typed = usKeyForCharacter(character);
  if (!typed) {
    queue(kKeylessCode, true, character);
    queue(kKeylessCode | 0x80);
    return;
  }
  if (typed->shift) queue(kLeftShiftCode);
  if (typed->key.extended) queue(0xE0);
  queue(typed->key.code, true, character);
  if (typed->key.extended) queue(0xE0);
  queue(typed->key.code | 0x80);
  if (typed->shift) queue(kLeftShiftCode | 0x80);
}

bool Keyboard::keystrokeAvailable(uint16_t& ax, IdleUse use) {
  machine_.service();
  if (const auto k = bios_.peekKeystroke()) {
    ax = *k;
    return true;
  }
  machine_.idlePoll(use);
  return false;
}

uint16_t Keyboard::readKeystroke() {
  machine_.service();
  for (;;) {
    if (const auto k = bios_.peekKeystroke()) {
      bios_.removeKeystroke();
      return *k;
    }
    machine_.halt();
  }
}

uint8_t Keyboard::in(uint16_t port) {
  if (port == 0x64) return outputFull_ ? uint8_t(kStatusIdle | kStatusOutputFull) : kStatusIdle;
  // The data port keeps its byte after a read; only the status bit clears.
  outputFull_ = false;
  return latched_.value;
}

// Commands to the controller and the keyboard (LEDs, typematic rate) have no
// effect here.
void Keyboard::out(uint16_t, uint8_t) {}

bool Keyboard::hasPendingByte() const { return !queue_.empty(); }

void Keyboard::latchNextByte() {
  if (queue_.empty()) return;
  latched_ = queue_.front();
  queue_.pop_front();
  outputFull_ = true;
}

}  // namespace tarvo::platform
