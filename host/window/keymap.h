// Host keys (SDL scan codes, by position on the keyboard) as PC keys.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "platform/keyboard.h"

namespace tarvo::host {

// The set-1 make code of the PC key at the place of `code`; nullopt for keys
// the PC keyboard does not have (media keys, Pause).
std::optional<platform::ScanKey> scanKeyForSdl(SDL_Scancode code);

}  // namespace tarvo::host
