// Version numbers held as major * 100 + minor, shown as "6.22".
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::utilities {

// Room for the longest text of a 16-bit value ("655.35") and its terminator.
using VersionText = std::array<char, 8>;

// The major number, a point and the minor number in two digits: 622 gives
// "6.22", 102 "1.02", 311 "3.11". Three-digit values give four characters;
// 1000 and more give "10.00" and so on, values below 100 "0.xx".
VersionText versionText(uint16_t version);

}  // namespace tarvo::utilities
