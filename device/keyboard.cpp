/*
 * Turns BIOS keystrokes and left clicks into key values for the input loop, and catches one key
 * combination at interrupt level. Both key reads go through readKeyFor and differ only in the idle
 * hint they pass on; readClick takes its value from a hot zone instead. The hook runs apart from
 * them, inside interrupt 9, on the Device given as its context.
 */
#include "device/keyboard.h"

#include "device/device.h"
#include "device/display.h"
#include "device/windowservices.h"
#include "platform/keyboard.h"
#include "platform/mousedriver.h"

namespace tarvo::device {

namespace {

constexpr platform::FarPtr kShiftFlags{0x0040, 0x0017};
constexpr uint8_t kCtrlHeld = 0x04;
constexpr uint8_t kMakeC = 0x2E;

struct ExtendedKey {
  uint8_t scanCode;
  uint16_t value;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {0x48, key::kUp},  {0x50, key::kDown}, {0x4D, key::kRight}, {0x4B, key::kLeft},
    {0x53, key::kDel}, {0x52, key::kIns},  {0x47, key::kHome},  {0x4F, key::kEnd},
};

uint16_t extendedKeyValue(uint8_t scanCode) {
  // Scan code 0x3D, for example, gives 0x3D - 0x3B + 160 = 162, which is kF3.
  if (scanCode >= 0x3B && scanCode <= 0x44) return uint16_t(scanCode - 0x3B + key::kF1);
  for (const ExtendedKey& key : kExtendedKeys)
    if (key.scanCode == scanCode) return key.value;
  return 0;
}

uint16_t readKeyFor(platform::IdleUse use) {
  uint16_t ax = 0;
  if (!pc().keyboard().keystrokeAvailable(ax, use)) return 0;
  ax = pc().keyboard().readKeystroke();
  const uint8_t character = uint8_t(ax);
  // A low byte of 0 marks an extended key with its scan code in the high byte: 0x4800 goes on to
  // the table and gives kUp.
  if (character != 0) return character;
  return extendedKeyValue(uint8_t(ax >> 8));
}

}  // namespace

// Only the make code of C with Ctrl held is kept from the BIOS; everything
// else, 0xE0 prefixes included, goes down the chain unchanged.
void keyboardHook(platform::Machine& machine, void* context) {
  Device& device = *static_cast<Device*>(context);
  DeviceScope scope(device);
  const uint8_t byte = machine.in(0x60);
  const uint8_t flags = machine.memory().read8(kShiftFlags);
  if (byte == kMakeC && (flags & kCtrlHeld)) {
    // The BIOS handler is not called on this path, so the end-of-interrupt command is sent here;
    // without it the interrupt controller would hold back further keyboard interrupts.
    machine.out(0x20, 0x20);
    // The timer and the mouse go on while the panel slides.
    machine.enableInterrupts();
    toggleHiddenPanel();
    return;
  }
  device.display.savedKeyboardVector(machine);
}

uint16_t readKey() { return readKeyFor(platform::IdleUse::kPoll); }

uint16_t readKeyWhileWaiting() { return readKeyFor(platform::IdleUse::kWait); }

uint16_t readClick() {
  uint16_t buttons = 0, x = 0, y = 0;
  pc().mouse().positionAndButtons(buttons, x, y);
  if (!(buttons & 1)) return 0;
  return zoneKeyAt(x, y);
}

}  // namespace tarvo::device
