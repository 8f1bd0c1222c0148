// The system utilities' records, one instance each, in one context per run.
#pragma once

#include "platform/runcontext.h"
#include "utilities/settings.h"

namespace tarvo::utilities {

struct Utilities {
  SettingsRecord settings;
};

// Makes a utilities record current for its lifetime.
using UtilitiesScope = platform::RunScope<Utilities>;

// The utilities of the running program (the current thread's).
inline Utilities& util() { return UtilitiesScope::current(); }

}  // namespace tarvo::utilities
