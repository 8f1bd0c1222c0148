// A fresh virtual PC with its device context, current for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include "device/device.h"
#include "platform/machine.h"

namespace tarvo::device {

class DeviceTest : public ::testing::Test {
 protected:
  static platform::MachineConfig defaultConfig() { return platform::MachineConfig{}; }
  explicit DeviceTest(const platform::MachineConfig& config = defaultConfig())
      : machine_(config, platform::Clock::makeVirtual(config.time)), device_(machine_), scope_(device_) {}

  platform::Machine machine_;
  Device device_;
  DeviceScope scope_;
};

}  // namespace tarvo::device
