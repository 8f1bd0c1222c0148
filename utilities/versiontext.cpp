#include "utilities/versiontext.h"

#include <cstdio>

namespace tarvo::utilities {

std::string versionText(uint16_t version) {
  char text[8] = {};  // five digits, the appended '0' and the end
  std::snprintf(text, sizeof text, "%u0", unsigned(version));
  text[3] = text[2];
  text[2] = text[1];
  text[1] = '.';
  return text;
}

}  // namespace tarvo::utilities
