// The system utilities' records, one instance each, in one context per run.
#pragma once

#include "utilities/settings.h"

namespace tarvo::utilities {

struct Utilities {
  SettingsRecord settings;
};

// The utilities of the running program (the current thread's).
Utilities& util();

// Makes `utilities` current for its lifetime.
class UtilitiesScope {
 public:
  explicit UtilitiesScope(Utilities& utilities);
  ~UtilitiesScope();
  UtilitiesScope(const UtilitiesScope&) = delete;
  UtilitiesScope& operator=(const UtilitiesScope&) = delete;

 private:
  Utilities* previous_;
};

}  // namespace tarvo::utilities
