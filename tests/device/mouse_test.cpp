/*
 * Moves the emulated mouse from the host side and checks what the device functions then report:
 * movement, pixel position and the pointer drawn into the picture. Input enters through hostMotion
 * and hostPlacePointer; results come back through mouseMoved, positionAndButtons and the scanout
 * frame. The pointer test needs graphics mode, a painted background and a shown pointer before it
 * reads a frame.
 */
#include "device/mouse.h"

#include "device/display.h"
#include "devicetest.h"
#include "platform/mousedriver.h"
#include "platform/scanout.h"
#include "platform/vga.h"

namespace tarvo::device {
namespace {

using MouseTest = DeviceTest;

// The limit is lopsided: +10 on either axis counts as movement, while -10 does not and -11 does.
TEST_F(MouseTest, MouseMovedNeedsTenMickeysOrElevenLeftOrUp) {
  struct Case {
    int dx, dy;
    uint16_t moved;
  } cases[] = {
      {0, 0, 0}, {9, -10, 0}, {-10, 9, 0}, {10, 0, 1}, {0, 10, 1}, {-11, 0, 1}, {0, -11, 1}, {-30, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    machine_.mouse().hostMotion(c.dx, c.dy);
    EXPECT_EQ(mouseMoved(), c.moved);
    EXPECT_EQ(mouseMoved(), 0) << "the counters were cleared";
  }
}

TEST_F(MouseTest, SetMouseRatioChangesPixelsPerMickey) {
  // The ratio is mickeys per 8 pixels: 32 * 8 / 16 = 16 pixels across and 64 * 8 / 32 = 16 down.
  setMouseRatio(16, 32);
  machine_.mouse().hostPlacePointer(100, 100);
  machine_.mouse().hostMotion(32, 64);
  uint16_t buttons = 0, x = 0, y = 0;
  machine_.mouse().positionAndButtons(buttons, x, y);
  EXPECT_EQ(x, 116);
  EXPECT_EQ(y, 116);
}

// The two shapes as the driver lays them over a picture of colour 1 with
// the hot spot at (100, 100): black where both masks are 0, white where the
// cursor mask draws, the picture where the screen mask keeps it.
TEST_F(MouseTest, PointerShapesAndHotSpots) {
  enterGraphicsMode();
  auto& vm = machine_.vga().videoMemory();
  // 80 bytes * 480 rows = 38400; setting plane 0 alone gives colour 1.
  for (uint16_t a = 0; a < 38400; ++a) vm.setPlane(0, a, 0xFF);
  machine_.notePictureChange();
  machine_.mouse().hostPlacePointer(100, 100);
  showPointer();
  const auto colours = platform::colourTable(machine_.vga());

  struct Pixel {
    int x, y;
    uint8_t colour;
  };
  // The normal shape begins at its hot spot, (100, 100); the busy one begins 8 pixels further up
  // and left, at (92, 92).
  struct Case {
    const char* name;
    void (*set)();
    std::vector<Pixel> pixels;
  } cases[] = {
      {"normal",
       setNormalPointer,
       {{100, 100, 0}, {101, 101, 15}, {114, 100, 1}, {109, 109, 15}, {110, 109, 0}, {103, 112, 1}, {102, 112, 0}, {100, 113, 0},
        {106, 113, 15}, {100, 114, 1}, {99, 100, 1}}},
      {"busy",
       setBusyPointer,
       {{92, 92, 0}, {93, 93, 15}, {92, 94, 1}, {93, 94, 0}, {94, 95, 15}, {100, 100, 0}, {96, 98, 1},
        {93, 106, 15}, {107, 93, 0}, {108, 108, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    const auto& frame = machine_.scanout().frame();
    for (const Pixel& p : c.pixels)
      EXPECT_EQ(frame.rgb[size_t(p.y) * platform::Frame::kWidth + size_t(p.x)], colours[p.colour])
          << "(" << p.x << ", " << p.y << ")";
  }
}

}  // namespace
}  // namespace tarvo::device
