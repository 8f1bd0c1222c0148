/*
 * Splits a version number at its last two decimal digits and formats it as text.
 */
#include "utilities/versiontext.h"

#include <cstdio>

namespace tarvo::utilities {

VersionText versionText(uint16_t version) {
  VersionText text{};
  std::snprintf(text.data(), text.size(), "%u.%02u", unsigned(version / 100), unsigned(version % 100));
  return text;
}

}  // namespace tarvo::utilities
