// Names and characters of PC keys, as set-1 scan codes (US layout).
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace tarvo::platform {

// The key named `name`: a..z, 0..9, F1..F12, Enter, Esc, Tab, Backspace,
// Space, Up, Down, Left, Right, Home, End, Ins, Del, PgUp, PgDn (the grey
// keys), and the modifiers Ctrl, Shift, Alt (the left ones). Case-insensitive.
std::optional<ScanKey> scanKeyByName(std::string_view name);

}  // namespace tarvo::platform
