// The machine-file reader on any file content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzfile.h"
#include "host/machinefile.h"

// Success and an empty error text must go together, and a text screen is either absent or exactly
// 2000 long, whatever the input was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::platform::MachineConfig config;
  std::string error;
  const bool ok = tarvo::host::loadMachineFile(config, tarvo::fuzz::inputFile(data, size), error);
  if (ok != error.empty()) std::abort();
  if (config.textScreen.size() != 0 && config.textScreen.size() != 2000) std::abort();
  return 0;
}
