// Numbered file slots over the DOS file services.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::device {

struct FileSlotTable {
  std::array<uint16_t, 20> handles{};  // DOS handle per slot; 0 never opened
};

}  // namespace tarvo::device
