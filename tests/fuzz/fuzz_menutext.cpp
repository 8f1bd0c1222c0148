// The menu text on any bytes: faults that name lines of the text, or menus
// that write out as text which reads back to the same menus without a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/menutext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::shell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedMenuText parsed = parseMenuText(text);
  const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  if (parsed.faults.size() > kShownFaults) std::abort();
  if (parsed.moreFaults && parsed.faults.size() != kShownFaults) std::abort();
  for (const MenuTextFault& f : parsed.faults)
    if (f.line < 1 || f.line > lines || f.reason.empty()) std::abort();
  if (!parsed.faults.empty()) return 0;

  const std::string written = formatMenuText(parsed.menus);
  const ParsedMenuText again = parseMenuText(written);
  if (!again.faults.empty() || again.menus.size() != parsed.menus.size()) std::abort();
  for (size_t m = 0; m < again.menus.size(); ++m)
    if (again.menus[m].name != parsed.menus[m].name) std::abort();
  if (formatMenuText(again.menus) != written) std::abort();
  return 0;
}
