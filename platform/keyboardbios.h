// The keyboard part of the PC BIOS: what its interrupt 9 handler makes of the
// scan codes (US layout), kept in the BIOS data area at segment 0x40 as a PC
// BIOS keeps it, and the keystroke buffer that int 16h reads.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/types.h"

namespace tarvo::platform {

class Memory;

class KeyboardBios {
 public:
  // Offsets in the BIOS data area (segment 0x40).
  static constexpr uint16_t kShiftFlags = 0x17;   // 0 RShift 1 LShift 2 Ctrl 3 Alt, 4..7 Scroll/Num/Caps/Ins on
  static constexpr uint16_t kShiftFlags2 = 0x18;  // 0 LCtrl 1 LAlt, 4..7 Scroll/Num/Caps/Ins key down
  static constexpr uint16_t kAltKeypad = 0x19;    // code being entered with Alt and the keypad
  static constexpr uint16_t kBufferHead = 0x1A;
  static constexpr uint16_t kBufferTail = 0x1C;
  static constexpr uint16_t kBuffer = 0x1E;       // 16 words: character, scan code
  static constexpr uint16_t kBufferStart = 0x80;
  static constexpr uint16_t kBufferEnd = 0x82;
  static constexpr uint16_t kKeyboardFlags3 = 0x96;  // 1 last byte was 0xE0, 2 RCtrl, 3 RAlt, 4 enhanced keyboard

  // Lays out the buffer pointers and clears the flags.
  explicit KeyboardBios(Memory& memory);

  // One byte as the interrupt 9 handler reads it from port 0x60. A make code
  // that comes with `character` stores that character with the make code as
  // scan code instead of the table's translation.
  void processByte(uint8_t byte, std::optional<uint8_t> character);

  // The keystroke at the head of the buffer as int 16h AH=00h and 01h report
  // it (scan code << 8 | character); keystrokes that only the extended
  // functions report are removed on the way. nullopt when the buffer is empty.
  std::optional<uint16_t> peekKeystroke();
  void removeKeystroke();

 private:
  uint8_t byteAt(uint16_t offset);
  void setByte(uint16_t offset, uint8_t value);
  uint16_t wordAt(uint16_t offset);
  void setWord(uint16_t offset, uint16_t value);
  void setBits(uint16_t offset, uint8_t bits, bool on);

  bool handleShiftKey(uint8_t code, bool extended, bool release);
  uint16_t translate(uint8_t code, bool extended);
  void store(uint16_t keystroke);

  Memory& memory_;
};

}  // namespace tarvo::platform
