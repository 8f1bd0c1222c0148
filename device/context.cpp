/*
 * Keeps a current device for each thread; a scope sets it and restores the previous one, so scopes
 * nest.
 */
#include "device/context.h"

#include <cassert>

namespace tarvo::device {

namespace {
thread_local Device* current = nullptr;
}  // namespace

Device& dev() {
  assert(current && "no device context");
  return *current;
}

DeviceScope::DeviceScope(Device& device) : previous_(current) { current = &device; }
DeviceScope::~DeviceScope() { current = previous_; }

}  // namespace tarvo::device
