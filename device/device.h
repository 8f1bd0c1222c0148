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
#include "device/windowservices.h"
#include "platform/machine.h"
#include "platform/messages.h"
#include "platform/runcontext.h"

namespace tarvo::device {

struct Device {
  explicit Device(platform::Machine& machine) : pc(machine) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  platform::Machine& pc;
  platform::MessagesScope messages{*pc.config().messages};  // the texts every layer draws
  DisplayState display;
  DrawState draw;
  Rect clip{0, 0, 640, 480};  // the top window's, refreshed before each guarded drawing
  TextState text;
  PaletteState palette;
  FileSlotTable slots;
  NetWareState netware;
  MachineState machine;
  ScreenMemState screenMem;
  // The toolkit's answers to the window call-backs; null: the whole screen.
  WindowServices* windowServices = nullptr;
};

// Makes a device current for its lifetime.
using DeviceScope = platform::RunScope<Device>;

// The device of the running program (the current thread's).
inline Device& dev() { return DeviceScope::current(); }
inline platform::Machine& pc() { return dev().pc; }

}  // namespace tarvo::device
