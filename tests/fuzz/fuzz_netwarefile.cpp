// The NetWare-file reader on any file content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzfile.h"
#include "host/machinefile.h"

// Any input may be refused, but a refusal must leave an error text and a success must leave none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::platform::NetWareConfig netware;
  std::string error;
  const bool ok = tarvo::host::loadNetWareFile(netware, tarvo::fuzz::inputFile(data, size), error);
  if (ok != error.empty()) std::abort();
  return 0;
}
