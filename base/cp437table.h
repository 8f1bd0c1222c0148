// Code page 437, the IBM PC's character set: which character each byte
// stands for. The virtual PC reads and writes its files with it, and the
// launcher keeps a command's screen in it.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvo::base {

// The Unicode code point of a byte; 0x00..0x7F stand for themselves.
char32_t cp437ToUnicode(uint8_t byte);
// The byte of 0x80..0xFF that stands for `c`; nullopt for any other
// character, ASCII included.
std::optional<uint8_t> cp437HighByte(char32_t c);

}  // namespace tarvo::base
