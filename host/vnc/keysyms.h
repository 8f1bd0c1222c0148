// X keysyms, as VNC viewers send them, as the PC's keys and typed characters.
// A viewer sends what its own layout made of a key (German or US alike), so a
// character goes to the PC as that character, the way the window types text.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace tarvo::host {

// The PC key for a keysym that types nothing (F1, Enter, the arrows, Shift,
// Ctrl, the keypad ...); nullopt for text and for keys the PC lacks.
std::optional<platform::ScanKey> scanKeyForKeysym(uint32_t keysym);

// The character (CP437) a keysym types; nullopt when it types none or code
// page 437 has no such character.
std::optional<uint8_t> characterForKeysym(uint32_t keysym);

// The US key of a text keysym pressed with Ctrl or Alt, which the PC must see
// as a key (Ctrl+C is the C key with Ctrl down, whatever the layout).
std::optional<platform::ScanKey> keyForTextKeysym(uint32_t keysym);

}  // namespace tarvo::host
