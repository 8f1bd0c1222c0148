// Ctrl+C slides the maker panel in and out in a headless run of the binary's
// front end, seen in the screenshots the script takes.
#include <gtest/gtest.h>

#include <sstream>

#include "device/device.h"
#include "host/testfiles.h"
#include "device/display.h"
#include "device/draw.h"
#include "device/keyboard.h"
#include "host/run.h"
#include "toolkit/toolkit.h"
#include "utilities/makerpanel.h"

namespace tarvo::utilities {
namespace {

// Start-up as far as the panel, a blue picture, then keys until Esc.
int panelProgram(platform::Machine& machine) {
  device::Device device(machine);
  device::DeviceScope deviceScope(device);
  toolkit::Toolkit toolkit;
  toolkit::ToolkitScope toolkitScope(toolkit);
  device::enterGraphicsMode();
  prepareMakerPanel();
  device::fillBoxRaw(0, 0, 639, 479, 1);
  while (device::readKey() != 27) {
  }
  device::leaveGraphicsMode();
  return 1;
}

TEST(MakerPanelRun, CtrlCSlidesThePanelInAndTheNextCtrlCSlidesItOut) {
  host::test::TempDir dir;
  const std::string out = dir.root().string();
  const std::string script = dir.write("s.txt",
                                       "wait 200\n"
                                       "screenshot " + out + "/before.png\n"
                                       "key Ctrl+c\n"
                                       "wait 700\n"
                                       "screenshot " + out + "/revealed.png\n"
                                       "key Ctrl+c\n"
                                       "wait 700\n"
                                       "screenshot " + out + "/concealed.png\n"
                                       "key Esc\n");
  std::ostringstream stdoutText, stderrText;
  int status = host::run({"--headless", "--script", script, "--dir", out}, panelProgram, stdoutText,
                         stderrText, {}, host::coreFrontEnds());
  ASSERT_EQ(status, 1) << stderrText.str();

  auto rgbAt = [](const host::test::Png& png, uint32_t x, uint32_t y) {
    const uint8_t* p = png.at(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  constexpr uint32_t kBlue = 0x0000AA, kCyan = 0x00AAAA, kBlack = 0;
  for (const char* name : {"before.png", "concealed.png"}) {
    auto png = host::test::readPng(out + "/" + name);
    ASSERT_TRUE(png.ok) << name;
    EXPECT_EQ(rgbAt(png, 10, 0), kBlue) << name;
    EXPECT_EQ(rgbAt(png, 10, 30), kBlue) << name;
  }
  // Revealed: screen lines 0..55 show panel rows 1..56, the picture starts
  // at line 56. Panel row 1 is its light cyan frame line, rows 2..54 cyan.
  auto png = host::test::readPng(out + "/revealed.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(rgbAt(png, 10, 0), 0x55FFFFu);
  EXPECT_EQ(rgbAt(png, 10, 30), kCyan);
  EXPECT_EQ(rgbAt(png, 10, 55), kBlack);  // panel row 56, left of the field
  EXPECT_EQ(rgbAt(png, 10, 56), kBlue);
  EXPECT_EQ(rgbAt(png, 10, 479), kBlue);
}

}  // namespace
}  // namespace tarvo::utilities
