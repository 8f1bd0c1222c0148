/*
 * Keeps one current toolkit per thread; a scope puts the previous one back, so nested scopes must
 * end in reverse order.
 */
#include "toolkit/context.h"

#include <cassert>

namespace tarvo::toolkit {

namespace {
thread_local Toolkit* current = nullptr;
}  // namespace

Toolkit& tk() {
  assert(current && "no toolkit context");
  return *current;
}

ToolkitScope::ToolkitScope(Toolkit& toolkit) : previous_(current) { current = &toolkit; }
ToolkitScope::~ToolkitScope() { current = previous_; }

}  // namespace tarvo::toolkit
