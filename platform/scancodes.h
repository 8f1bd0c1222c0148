// Names and characters of PC keys, as set-1 scan codes (US layout).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace tarvo::platform {

// The key named `name`: a..z, 0..9, F1..F12, Enter, Esc, Tab, Backspace,
// Space, Up, Down, Left, Right, Home, End, Ins, Del, PgUp, PgDn (the grey
// keys), and the modifiers Ctrl, Shift, Alt (the left ones). Case-insensitive.
// Also known: RCtrl, RShift, RAlt, CapsLock, NumLock, ScrollLock, the keypad
// keys Pad0..Pad9, Pad., Pad+, Pad-, Pad*, Pad/, PadEnter, and the longer
// spellings Escape, Return, Insert, Delete, PageUp, PageDown.
std::optional<ScanKey> scanKeyByName(std::string_view name);

// The key that types `character` (CP437) on a US keyboard, and whether Shift
// must be held for it. Enter, Tab, Backspace and Esc count as typing 13, 9, 8
// and 27. nullopt for every character the layout has no key for.
struct TypedKey {
  ScanKey key;
  bool shift = false;
  friend bool operator==(const TypedKey&, const TypedKey&) = default;
};
std::optional<TypedKey> usKeyForCharacter(uint8_t character);

// The PC key at a USB HID keyboard usage (page 7), which is also what SDL's
// scan codes number. nullopt for usages a PC keyboard has no set-1 code for
// (Pause among them, which sends an 0xE1 sequence).
std::optional<ScanKey> scanKeyForUsbUsage(uint16_t usage);

}  // namespace tarvo::platform
