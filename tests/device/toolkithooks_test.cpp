/*
 * Checks the device's calls to a window toolkit: fixed defaults while none is installed, and
 * forwarding through function hooks once they are set.
 */
#include "device/toolkithooks.h"

#include "devicetest.h"

namespace tarvo::device {
namespace {

using ToolkitHooksTest = DeviceTest;

TEST_F(ToolkitHooksTest, WithoutToolkitTheTopWindowIsTheWholeScreen) {
  WindowRect r = topWindowRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 636);
  EXPECT_EQ(r.bottom, 476);
  EXPECT_FALSE(dialogOpen());
  EXPECT_EQ(zoneKeyAt(100, 100), 0);
}

TEST_F(ToolkitHooksTest, InstalledHooksAreCalledWithTheirToolkit) {
  struct Fake {
    int resets = 0;
    uint16_t dropped[4] = {};
  } fake;
  // The hooks capture nothing; they reach the fake only through this pointer, handed back as their
  // first argument. Both must therefore be set before the calls below.
  device_.hooks.toolkit = &fake;
  device_.hooks.resetWindows = [](void* t) { ++static_cast<Fake*>(t)->resets; };
  device_.hooks.dropCoveredWindows = [](void* t, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    auto* f = static_cast<Fake*>(t);
    f->dropped[0] = a, f->dropped[1] = b, f->dropped[2] = c, f->dropped[3] = d;
  };
  resetWindows();
  dropCoveredWindows(1, 2, 3, 4);
  EXPECT_EQ(fake.resets, 1);
  EXPECT_EQ(fake.dropped[3], 4);
}

}  // namespace
}  // namespace tarvo::device
