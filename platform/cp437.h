// Code page 437, the character set of the PC's text and of every file the
// shell reads or writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437table.h"

namespace tarvo::platform {

// The table itself is base/'s, shared with the launcher.
using base::cp437ToUnicode;
// nullopt for a character CP437 lacks.
std::optional<uint8_t> unicodeToCp437(char32_t c);
std::string cp437ToUtf8(std::string_view bytes);
// Characters CP437 lacks are dropped.
std::string utf8ToCp437(std::string_view text);
// Malformed sequences become U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace tarvo::platform
