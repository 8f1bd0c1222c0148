// The keyboard: controller (port 0x60), set-1 scan codes through interrupt 9,
// the BIOS default handler with its shift flags and keystroke buffer, int 16h.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/keyboardbios.h"
#include "platform/types.h"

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
  // The address the BIOS's own interrupt 9 handler sits at.
  static constexpr FarPtr kBiosHandler{0xF000, 0xE987};
  // The make code sent for a typed character that no US key types; its break
  // is 0x80. The BIOS stores such a character with scan code 0, as it does
  // for a code entered with Alt and the keypad.
  static constexpr uint8_t kKeylessCode = 0x00;

  // Lays out the keyboard part of the BIOS data area and installs the BIOS
  // handler at vector 9.
  explicit Keyboard(Machine& machine);

  // Host side: a key goes down or up (make / break codes are queued).
  void hostKeyDown(ScanKey key);
  void hostKeyUp(ScanKey key);
  // A character typed on the host (CP437), pressed and released: the US key
  // for it, with Left Shift around the shifted ones, or the key-less code.
  // The make byte carries the character, which the BIOS stores instead of
  // its own translation, so Caps Lock, Num Lock or a held Ctrl cannot change
  // what was typed. Character 0 is dropped.
  void hostType(uint8_t character);

  // Int 16h, the non-extended functions. AX = scan code << 8 | character.
  // AH=01h: the next keystroke without removing it; none costs one idle poll
  // of the caller's use.
  bool keystrokeAvailable(uint16_t& ax, IdleUse use = IdleUse::kPoll);
  // AH=00h: waits for the next keystroke and removes it.
  uint16_t readKeystroke();

  // Ports 0x60 (data) and 0x64 (status).
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // Interrupt controller side.
  bool hasPendingByte() const;
  void latchNextByte();

 private:
  struct QueuedByte {
    uint8_t value = 0;
    bool carriesCharacter = false;
    uint8_t character = 0;
  };
  static void biosInterrupt(Machine& machine, void* context);
  void queue(uint8_t value, bool carriesCharacter = false, uint8_t character = 0);

  Machine& machine_;
  KeyboardBios bios_;
  std::deque<QueuedByte> queue_;
  QueuedByte latched_;
  bool outputFull_ = false;
};

}  // namespace tarvo::platform
