// The system information window (F8): processor, DOS, memory drivers and
// graphics adapter as the machine detection found them at start-up.
#pragma once

namespace tarvo::utilities {

// `oemText` is the adapter maker's text that start-up kept (empty without
// VESA), at most 39 characters.
void runSystemInfo(const char* oemText);

}  // namespace tarvo::utilities
