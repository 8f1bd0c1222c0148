// The script parser on any bytes: a result or a message naming the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::host::Script script;
  std::string error;
  const bool ok = tarvo::host::parseScript(std::string_view(reinterpret_cast<const char*>(data), size), "f",
                                           script, error);
  if (ok != error.empty()) std::abort();
  if (!ok && error.rfind("f:", 0) != 0) std::abort();
  return 0;
}
