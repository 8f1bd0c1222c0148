/*
 * Keeps one current-record pointer per thread; a scope saves the pointer it replaces and puts it
 * back, so scopes must nest.
 */
#include "utilities/context.h"

#include <cassert>

namespace tarvo::utilities {

namespace {
thread_local Utilities* current = nullptr;
}  // namespace

Utilities& util() {
  assert(current && "no utilities context");
  return *current;
}

UtilitiesScope::UtilitiesScope(Utilities& utilities) : previous_(current) { current = &utilities; }
UtilitiesScope::~UtilitiesScope() { current = previous_; }

}  // namespace tarvo::utilities
