// STUB
#include "platform/scancodes.h"

namespace tarvo::platform {
std::optional<ScanKey> scanKeyByName(std::string_view) { return std::nullopt; }
}  // namespace tarvo::platform
