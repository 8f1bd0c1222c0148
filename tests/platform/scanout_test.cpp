#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "platform/scanout.h"
#include "platform/vga.h"
#include "platform/videobios.h"

namespace tarvo::platform {
namespace {

constexpr uint32_t kWindow = 0xA0000;

class ScanoutTest : public ::testing::Test {
 protected:
  ScanoutTest() : m(MachineConfig{}, Clock::makeVirtual({})) {
    m.videoBios().setMode(0x12);
    gc(5, 0x02);  // write mode 2: a written byte is the colour of its 8 pixels
  }

  void gc(uint8_t index, uint8_t value) { m.out(0x3CE, index); m.out(0x3CF, value); }
  void crtc(uint8_t index, uint8_t value) { m.out(0x3D4, index); m.out(0x3D5, value); }
  void paint(uint16_t offset, uint8_t colour) { m.memory().write8(kWindow + offset, colour); }
  void setStart(uint16_t address) {
    crtc(0x0C, uint8_t(address >> 8));
    crtc(0x0D, uint8_t(address));
  }
  // Line compare with its bits 8 and 9 in CRTC 0x07 and 0x09.
  void setLineCompare(uint16_t line) {
    crtc(0x18, uint8_t(line));
    crtc(0x07, uint8_t((m.vga().crtc().read(0x07) & ~0x10) | (line >> 4 & 0x10)));
    crtc(0x09, uint8_t((m.vga().crtc().read(0x09) & ~0x40) | (line >> 3 & 0x40)));
  }
  uint8_t indexAt(int x, int y) { return m.scanout().frame().index[size_t(y) * Frame::kWidth + size_t(x)]; }
  uint32_t rgbAt(int x, int y) { return m.scanout().frame().rgb[size_t(y) * Frame::kWidth + size_t(x)]; }

  Machine m;
};

TEST_F(ScanoutTest, StartAddressChoosesTheFirstLine) {
  paint(10 * 80 + 5, 9);
  EXPECT_EQ(indexAt(40, 10), 9);
  EXPECT_EQ(indexAt(47, 10), 9);
  EXPECT_EQ(indexAt(48, 10), 0);
  setStart(10 * 80);
  EXPECT_EQ(indexAt(40, 0), 9);
  EXPECT_EQ(indexAt(40, 10), 0);
}

TEST_F(ScanoutTest, LinesAfterTheLineCompareRestartAtAddressZero) {
  const uint16_t start = 0x4000;
  paint(uint16_t(start + 300 * 80), 5);
  paint(0, 3);
  paint(80, 4);
  setStart(start);
  setLineCompare(300);  // needs bit 8
  EXPECT_EQ(indexAt(0, 300), 5);
  EXPECT_EQ(indexAt(0, 301), 3);
  EXPECT_EQ(indexAt(0, 302), 4);
  setLineCompare(0x32C);  // bit 9 set: beyond the screen, no split
  EXPECT_EQ(indexAt(0, 301), 0);
  EXPECT_EQ(indexAt(0, 300), 5);
}

TEST_F(ScanoutTest, RowsRepeatByTheScanLineCountAndRestartAfterTheSplit) {
  for (uint16_t row = 0; row < 60; ++row) paint(uint16_t(row * 80), uint8_t(row & 0x0F));
  crtc(0x09, 0x41);  // every row twice
  EXPECT_EQ(indexAt(0, 20), 10);
  EXPECT_EQ(indexAt(0, 21), 10);
  EXPECT_EQ(indexAt(0, 22), 11);
  setLineCompare(101);  // line 101 is the second showing of row 50
  EXPECT_EQ(indexAt(0, 101), 50 & 0x0F);
  EXPECT_EQ(indexAt(0, 102), 0);
  EXPECT_EQ(indexAt(0, 103), 0);  // row 0 shown twice after the split too
  EXPECT_EQ(indexAt(0, 104), 1);
}

TEST_F(ScanoutTest, AddressesWrapAt64K) {
  paint(0xFFFF, 6);
  paint(0x0000, 7);
  paint(0x0041, 8);
  setStart(0xFFF1);
  EXPECT_EQ(indexAt(14 * 8, 0), 6);
  EXPECT_EQ(indexAt(15 * 8, 0), 7);
  EXPECT_EQ(indexAt(0, 1), 8);  // the second row starts at 0xFFF1 + 80
}

TEST_F(ScanoutTest, ColourGoesThroughAttributeRegisterAndDac) {
  paint(0, 6);
  EXPECT_EQ(rgbAt(0, 0), 0xAA5500u);  // default brown: register 14h, DAC (2Ah, 15h, 00h)
  m.out(0x3C6, 0x0F);                  // the pel mask narrows 14h to entry 04h, red
  EXPECT_EQ(rgbAt(0, 0), 0xAA0000u);
  m.out(0x3C6, 0xFF);
  paint(0, 5);
  m.in(0x3DA);
  m.out(0x3C0, 0x25);
  m.out(0x3C0, 0x2A);
  m.out(0x3C8, 0x2A);
  m.out(0x3C9, 63);
  m.out(0x3C9, 32);
  m.out(0x3C9, 1);
  EXPECT_EQ(indexAt(0, 0), 5);
  EXPECT_EQ(rgbAt(0, 0), 0xFF8204u);
}

TEST_F(ScanoutTest, OnlyAChangedMachineIsScannedAgain) {
  paint(0, 2);
  ASSERT_EQ(indexAt(0, 0), 2);
  // Behind the adapter's back: no change is noted, the old frame stays.
  m.vga().videoMemory().setPlane(2, 0, 0xFF);
  EXPECT_EQ(indexAt(0, 0), 2);
  paint(1, 1);
  EXPECT_EQ(indexAt(0, 0), 6);
}

// The first pixel where two frames differ, or "" when none does.
std::string firstDifference(const Frame& a, const Frame& b) {
  for (size_t i = 0; i < a.rgb.size(); ++i)
    if (a.rgb[i] != b.rgb[i] || a.index[i] != b.index[i])
      return "(" + std::to_string(i % Frame::kWidth) + ", " + std::to_string(i / Frame::kWidth) + ")";
  return "";
}

TEST_F(ScanoutTest, ConvertsOnlyWhatChangedAndGetsTheSamePictureAsAFullScan) {
  struct Step {
    const char* what;
    std::function<void()> change;
    int changedLines;  // lines reported changed (-1: not checked)
  };
  uint16_t buttons = 0;
  m.mouse().reset(buttons);
  const std::vector<Step> steps = {
      {"one byte", [&] { paint(10 * 80 + 5, 9); }, 1},
      {"the same byte again", [&] { paint(10 * 80 + 5, 9); }, 0},
      {"a byte drawn and drawn back", [&] { paint(60 * 80 + 3, 9), paint(60 * 80 + 3, 0); }, 0},
      {"two bytes, one drawn back", [&] { paint(61 * 80 + 3, 9), paint(61 * 80 + 4, 9), paint(61 * 80 + 3, 0); }, 1},
      {"bytes at both ends of a line", [&] { paint(20 * 80, 3), paint(20 * 80 + 79, 4); }, 1},
      {"a byte after the visible lines", [&] { paint(500 * 80, 5); }, 0},
      {"rows shown twice", [&] { crtc(0x09, uint8_t(m.vga().crtc().read(0x09) | 1)); }, -1},
      {"a byte of a doubled row", [&] { paint(30 * 80 + 2, 6); }, 2},
      {"rows shown once", [&] { crtc(0x09, uint8_t(m.vga().crtc().read(0x09) & ~1)); }, -1},
      {"start address", [&] { setStart(40 * 80); }, -1},
      {"split", [&] { setLineCompare(200); }, -1},
      {"a byte under the split", [&] { paint(5 * 80 + 1, 7); }, 1},
      {"no split", [&] { setLineCompare(0x3FF); }, -1},
      {"start address back", [&] { setStart(0); }, -1},
      {"pointer shown", [&] { m.mouse().setPosition(100, 100), m.mouse().showPointer(); }, -1},
      {"a byte under the pointer", [&] { paint(105 * 80 + 12, 1); }, 1},
      {"pointer moved", [&] { m.mouse().setPosition(300, 50); }, -1},
      {"DAC entry of colour 9", [&] { m.out(0x3C8, 57), m.out(0x3C9, 1), m.out(0x3C9, 2), m.out(0x3C9, 3); }, 480},
      {"DAC entry written with its value", [&] { m.out(0x3C8, 57), m.out(0x3C9, 1), m.out(0x3C9, 2), m.out(0x3C9, 3); }, 0},
      {"attribute register of colour 4", [&] { m.vga().in(0x3DA), m.out(0x3C0, 4), m.out(0x3C0, 0x3F), m.out(0x3C0, 0x20); }, 480},
      {"pointer hidden", [&] { m.mouse().hidePointer(); }, -1},
      {"text mode", [&] { m.videoBios().setMode(0x03); }, 480},
      {"a text cell", [&] { m.memory().write8((uint32_t(Memory::kTextSegment) << 4) + 2 * (3 * 80 + 7), 'A'); }, 16},
      {"mode 12h", [&] { m.videoBios().setMode(0x12), gc(5, 0x02), paint(0, 12); }, 480},
  };
  auto before = std::make_unique<Frame>(m.scanout().frame());
  m.scanout().forgetChanges();
  for (const Step& step : steps) {
    step.change();
    const Frame& now = m.scanout().frame();
    Scanout fresh(m);
    EXPECT_EQ(firstDifference(now, fresh.frame()), "") << step.what;
    // Every changed pixel lies in what is reported changed.
    const FrameChanges& changes = m.scanout().changes();
    int lines = 0;
    for (int y = 0; y < Frame::kHeight; ++y) {
      lines += changes.changed(y);
      for (int x = 0; x < Frame::kWidth; ++x) {
        const size_t i = size_t(y) * Frame::kWidth + size_t(x);
        if (now.rgb[i] != before->rgb[i]) {
          ASSERT_TRUE(x >= changes.left[size_t(y)] && x < changes.right[size_t(y)])
              << step.what << ": (" << x << ", " << y << ") not reported";
        }
      }
    }
    if (step.changedLines >= 0) {
      EXPECT_EQ(lines, step.changedLines) << step.what;
    }
    *before = now;
    m.scanout().forgetChanges();
  }
  // A byte written is reported as its eight pixels, not as the whole line.
  paint(50 * 80 + 10, 2);
  m.scanout().frame();
  EXPECT_EQ(m.scanout().changes().left[50], 80);
  EXPECT_EQ(m.scanout().changes().right[50], 88);
}

// A frame whose pixel (x, y) has colour index (x + y) mod 16, each index shown
// as its own value times 0x010101.
class PointerOverlayTest : public ::testing::Test {
 protected:
  PointerOverlayTest() : frame(std::make_unique<Frame>()) {
    for (uint8_t c = 0; c < 16; ++c) colours[c] = c * 0x010101u;
    for (int y = 0; y < Frame::kHeight; ++y)
      for (int x = 0; x < Frame::kWidth; ++x) {
        size_t i = size_t(y) * Frame::kWidth + size_t(x);
        frame->index[i] = uint8_t((x + y) & 0x0F);
        frame->rgb[i] = colours[frame->index[i]];
      }
  }
  uint8_t shown(int x, int y) const { return uint8_t(frame->rgb[size_t(y) * Frame::kWidth + size_t(x)]); }

  std::unique_ptr<Frame> frame;
  ColourTable colours{};
};

TEST_F(PointerOverlayTest, MasksApplyToTheColourIndexAroundTheHotSpot) {
  PointerImage p;
  p.visible = true;
  p.x = 100;
  p.y = 50;
  p.hotX = 2;
  p.hotY = 3;
  // Row 0, from the left: screen 0 cursor 0 (black), screen 0 cursor 1
  // (white), screen 1 cursor 1 (inverted), screen 1 cursor 0 (unchanged).
  p.screenMask[0] = 0x3FFF;
  p.cursorMask[0] = 0x6000;
  for (int row = 1; row < 16; ++row) p.screenMask[row] = 0xFFFF;
  layPointer(*frame, p, colours);
  const int left = 98, top = 47;
  EXPECT_EQ(shown(left, top), 0);
  EXPECT_EQ(shown(left + 1, top), 15);
  EXPECT_EQ(shown(left + 2, top), ((left + 2 + top) & 15) ^ 15);
  EXPECT_EQ(shown(left + 3, top), (left + 3 + top) & 15);
  EXPECT_EQ(shown(left - 1, top), (left - 1 + top) & 15);
  EXPECT_EQ(shown(left, top + 1), (left + top + 1) & 15);
  EXPECT_EQ(frame->index[size_t(top) * Frame::kWidth + left], (left + top) & 15);
}

TEST_F(PointerOverlayTest, ClippedAtTheEdgesAndAbsentWhenHidden) {
  PointerImage p;
  p.visible = true;
  p.x = 0;
  p.y = 479;
  p.hotX = 5;
  p.hotY = 5;
  for (int row = 0; row < 16; ++row) p.cursorMask[row] = 0xFFFF;  // screen mask 0: all white
  layPointer(*frame, p, colours);
  EXPECT_EQ(shown(0, 474), 15);
  EXPECT_EQ(shown(10, 479), 15);
  EXPECT_EQ(shown(11, 479), (11 + 479) & 15);
  EXPECT_EQ(shown(0, 473), (0 + 473) & 15);

  PointerImage hidden = p;
  hidden.visible = false;
  hidden.x = 300;
  hidden.y = 300;
  layPointer(*frame, hidden, colours);
  EXPECT_EQ(shown(300, 300), (300 + 300) & 15);
}

// The pointer lives in video memory: where the display shows the memory of
// its rows — moved down with the picture under the hidden panel, twice on
// a doubled row, shifted with a start address that is not a row's.
TEST_F(PointerOverlayTest, FollowsTheMemoryTheDisplayShows) {
  PointerImage p;
  p.visible = true;
  p.x = 100;
  p.y = 200;
  p.cursorMask[0] = 0x8000;  // one white pixel at the hot spot
  for (int row = 0; row < 16; ++row) p.screenMask[row] = 0xFFFF;
  auto whiteAt = [&](const LineAddresses& lines) {
    std::vector<std::pair<int, int>> at;
    frame->rgb.fill(0);
    for (size_t i = 0; i < frame->rgb.size(); ++i) frame->index[i] = 0;
    layPointer(*frame, p, colours, &lines);
    for (int y = 0; y < Frame::kHeight; ++y)
      for (int x = 0; x < Frame::kWidth; ++x)
        if (frame->rgb[size_t(y) * Frame::kWidth + size_t(x)] == colours[15]) at.emplace_back(x, y);
    return at;
  };
  LineAddresses revealed{};  // panel rows 1..56 above, then the picture from line 56
  for (int y = 0; y < Frame::kHeight; ++y)
    revealed[size_t(y)] = uint16_t(y <= 55 ? 0xEE30 + 80 * y : 80 * (y - 56));
  EXPECT_EQ(whiteAt(revealed), (std::vector<std::pair<int, int>>{{100, 256}}));

  LineAddresses doubled{};
  for (int y = 0; y < Frame::kHeight; ++y) doubled[size_t(y)] = uint16_t(80 * (y / 2));
  EXPECT_EQ(whiteAt(doubled), (std::vector<std::pair<int, int>>{{100, 400}, {100, 401}}));

  LineAddresses shifted{};  // start address one byte into the row
  for (int y = 0; y < Frame::kHeight; ++y) shifted[size_t(y)] = uint16_t(80 * y + 1);
  EXPECT_EQ(whiteAt(shifted), (std::vector<std::pair<int, int>>{{92, 200}}));
}

TEST(ScanoutText, CellsUseTheRomFontAttributeAndDacCentredIn480Lines) {
  Machine m(MachineConfig{}, Clock::makeVirtual({}));
  ASSERT_EQ(m.videoBios().currentMode(), 0x03);
  // A graphics picture first, so the black bands must be drawn, not left over.
  m.videoBios().setMode(0x12);
  m.outWord(0x3CE, 0x0205);
  for (uint32_t i = 0; i < 38400; ++i) m.memory().write8(0xA0000 + i, 0x0F);
  ASSERT_EQ(m.scanout().frame().rgb[0], 0xFFFFFFu);
  m.videoBios().setMode(0x03);
  const uint32_t cell = (uint32_t(Memory::kTextSegment) << 4) + 2 * (2 * 80 + 3);
  m.memory().write8(cell, 0x8E);      // Ä
  m.memory().write8(cell + 1, 0x1E);  // yellow on blue
  m.memory().write8(uint32_t(Memory::kTextSegment) << 4, 0xDB);  // full block, attribute 07h
  const Frame& f = m.scanout().frame();
  const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
  for (int line = 0; line < 16; ++line) {
    const int y = 40 + 2 * 16 + line;
    for (int p = 0; p < 8; ++p) {
      bool set = kFont8x16[0x8E * 16 + line] & (0x80 >> p);
      EXPECT_EQ(f.rgb[size_t(y) * 640 + size_t(24 + p)], set ? yellow : blue) << line << " " << p;
    }
  }
  EXPECT_EQ(f.rgb[size_t(40) * 640 + 7], 0xAAAAAAu);
  EXPECT_EQ(f.rgb[size_t(40) * 640 + 8], 0u);
  for (int y : {0, 39, 440, 479}) EXPECT_EQ(f.rgb[size_t(y) * 640 + 320], 0u) << y;
  EXPECT_EQ(f.index[size_t(40 + 2 * 16 + 1) * 640 + 24], 0);
}

}  // namespace
}  // namespace tarvo::platform
