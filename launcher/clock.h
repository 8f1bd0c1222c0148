// The monotonic clock the launcher's time limits are measured on.
#pragma once

#include <time.h>

namespace tarvo::launcher {

inline long long nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

}  // namespace tarvo::launcher
