// Unicode to code page 437, the character set of the text screen tarvo
// reads. The table is the one below tarvo's layers, the only code the
// launcher shares with it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/cp437table.h"

namespace tarvo::launcher {

// The byte of a printable character; nullopt for one the code page lacks
// and for control characters.
inline std::optional<uint8_t> toCp437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return uint8_t(c);
  return base::cp437HighByte(c);
}

}  // namespace tarvo::launcher
