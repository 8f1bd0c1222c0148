// The device layer's records, one instance each, in one context per run.
#pragma once

#include "device/display.h"
#include "device/draw.h"
#include "device/fileslots.h"
#include "device/machine.h"
#include "device/netware.h"
#include "device/palette.h"
#include "device/screenmem.h"
#include "device/text.h"
#include "device/toolkithooks.h"
#include "platform/machine.h"

namespace tarvo::device {

struct Device {
  explicit Device(platform::Machine& machine) : pc(machine) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  platform::Machine& pc;
  DisplayState display;
  DrawState draw;
  ClipRect clip;
  TextState text;
  PaletteState palette;
  FileSlotTable slots;
  NetWareState netware;
  MachineState machine;
  ScreenMemState screenMem;
  ToolkitHooks hooks;
};

// The device of the running program (the current thread's).
Device& dev();
inline platform::Machine& pc() { return dev().pc; }

// Makes `device` current for its lifetime.
class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

}  // namespace tarvo::device
