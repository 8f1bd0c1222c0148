/*
 * Checks the device's calls to a window toolkit behind the WindowServices interface: fixed
 * defaults while none is installed, and forwarding to the installed object.
 */
#include "device/windowservices.h"

#include "devicetest.h"

namespace tarvo::device {
namespace {

using WindowServicesTest = DeviceTest;

TEST_F(WindowServicesTest, WithoutToolkitTheTopWindowIsTheWholeScreen) {
  Rect r = topWindowRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 636);
  EXPECT_EQ(r.bottom, 476);
  EXPECT_FALSE(dialogOpen());
  EXPECT_EQ(zoneKeyAt(100, 100), 0);
}

TEST_F(WindowServicesTest, InstalledHooksAreCalledWithTheirToolkit) {
  // Overrides just the two methods under test; the interface supplies the rest.
  struct Fake final : WindowServices {
    int resets = 0;
    uint16_t dropped[4] = {};
    void resetWindows() override { ++resets; }
    void dropCoveredWindows(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override {
      dropped[0] = a, dropped[1] = b, dropped[2] = c, dropped[3] = d;
    }
  } fake;
  // The device keeps a plain pointer, so the fake must outlive the calls below.
  device_.windowServices = &fake;
  resetWindows();
  dropCoveredWindows(1, 2, 3, 4);
  EXPECT_EQ(fake.resets, 1);
  EXPECT_EQ(fake.dropped[3], 4);
}

}  // namespace
}  // namespace tarvo::device
