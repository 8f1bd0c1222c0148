// Text in the VGA ROM fonts.
#pragma once

#include "platform/types.h"

namespace tarvo::device {

struct TextState {
  platform::FarPtr glyphTable;  // fetched by setFont only
};

}  // namespace tarvo::device
