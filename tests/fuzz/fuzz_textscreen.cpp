// The text-screen reader on any file content: 2000 cells or a refusal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzfile.h"
#include "host/machinefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> screen;
  std::string error;
  const bool ok = tarvo::host::loadTextScreen(screen, tarvo::fuzz::inputFile(data, size), error);
  if (ok != error.empty()) std::abort();
  if (ok && screen.size() != 2000) std::abort();
  return 0;
}
