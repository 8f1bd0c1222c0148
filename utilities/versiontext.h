// A version held as major * 100 + minor, shown as the utility windows show
// it: 311 as "3.11".
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::utilities {

// The decimal digits with a '0' appended, the second and third digit moved
// one place to the right and a point put in the second place. For 100..999
// that is the first digit, a point and the last two digits; other values
// come out as the same steps make them (5 gives "5.0", 1234 gives "1.230").
std::string versionText(uint16_t version);

}  // namespace tarvo::utilities
