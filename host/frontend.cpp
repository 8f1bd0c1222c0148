/*
 * Looks entries up by name in a front-end table, lists those names for messages, and supplies a
 * table with a single entry.
 */
#include "host/frontend.h"

#include "host/headless.h"

namespace tarvo::host {

const FrontEnd* findFrontEnd(FrontEndTable table, std::string_view name) {
  for (const FrontEnd* f : table)
    if (f->name == name) return f;
  return nullptr;
}

std::string frontEndNames(FrontEndTable table) {
  std::string names;
  for (size_t i = 0; i < table.size(); ++i) {
    if (i > 0) names += i + 1 == table.size() ? " or " : ", ";
    names += table[i]->name;
  }
  return names;
}

FrontEndTable coreFrontEnds() {
  // Static because the returned span only views the array.
  static constexpr const FrontEnd* kCore[] = {&kHeadlessFrontEnd};
  return kCore;
}

}  // namespace tarvo::host
