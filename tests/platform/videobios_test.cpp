/*
 * Checks the video BIOS services against the state they leave behind: VGA registers, plane memory,
 * text cells at the text segment, the BIOS data area and the video ROM. Tests build a machine on a
 * virtual clock, call a service directly and then read the result back through memory, ports or
 * the chip objects. Several first spoil the state or fill buffers with marker values, so that a
 * service that did nothing would be noticed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/videobios.h"

namespace tarvo::platform {
namespace {

constexpr uint32_t kText = uint32_t(Memory::kTextSegment) << 4;

Machine makeMachine(MachineConfig config = {}) { return Machine(config, Clock::makeVirtual({})); }

// A cell is two bytes, character low and attribute high, so 0x0720 is a space in attribute 7. Row
// 24, column 79 is cell 1999, at byte offset 3998.
uint16_t cell(Machine& m, int row, int column) { return m.memory().read16(kText + 2 * (row * 80 + column)); }

// Characters only, without attributes, for a page of 80 by 25. Each used row carries its own
// letter in column 3, so row 4 shows 'E'; rows must not exceed 25.
std::vector<uint8_t> screenWithRows(int rows) {
  std::vector<uint8_t> screen(2000, ' ');
  for (int r = 0; r < rows; ++r) screen[size_t(r) * 80 + 3] = uint8_t('A' + r);
  return screen;
}

TEST(VideoBios, Mode12hClearsAllPlanesAndLoadsTheDefaults) {
  Machine m = makeMachine();
  Vga& vga = m.vga();
  m.videoBios().setMode(0x12);
  // Disturb what the mode set must put back.
  m.outWord(0x3CE, 0x0205);
  // A word write puts the low byte in the index port and the high byte in the data port after it:
  // 0x1808 sets register 8, the Bit Mask, to 0x18.
  m.outWord(0x3CE, 0x1808);
  m.outWord(0x3CE, 0x0F01);
  m.outWord(0x3C4, 0x0302);
  m.outWord(0x3D4, 0x120C);
  m.outWord(0x3D4, 0x0018);
  m.outWord(0x3D4, 0x4309);
  // The stride of 97 scatters writes over the 64 KB window but stops at offset 65475, so the last
  // byte gets a write of its own.
  for (uint32_t i = 0; i < 0x10000; i += 97) m.memory().write8(0xA0000 + i, 0x0F);
  m.memory().write8(0xAFFFF, 0x0F);
  m.out(0x3C8, 0x00);
  m.out(0x3C9, 0x3F);
  // Reading 0x3DA resets the attribute flip-flop, so the next write to 0x3C0 is taken as an index
  // and the one after it as data.
  m.in(0x3DA);
  m.out(0x3C0, 0x21);
  m.out(0x3C0, 0x3F);

  m.videoBios().setMode(0x12);
  EXPECT_EQ(m.videoBios().currentMode(), 0x12);
  bool clear = true;
  // Goes through all 65536 offsets, not just the 38400 bytes a 640 by 480 picture shows.
  for (uint32_t i = 0; i < 0x10000; ++i) clear = clear && vga.videoMemory().planes(uint16_t(i)) == 0;
  EXPECT_TRUE(clear);
  const GraphicsController& gc = vga.graphicsController();
  EXPECT_EQ(gc.read(5), 0x00);
  EXPECT_EQ(gc.read(8), 0xFF);
  EXPECT_EQ(gc.read(1), 0x00);
  EXPECT_EQ(vga.sequencer().mapMask(), 0x0F);
  EXPECT_EQ(vga.crtc().startAddress(), 0);
  // 0x3FF lies below the last displayed line, so no split screen appears.
  EXPECT_EQ(vga.crtc().lineCompare(), 0x3FF);
  EXPECT_EQ(vga.crtc().read(0x09), 0x40);
  // Colour 6 maps to DAC entry 0x14, which is brown, and colours 8 to 15 map to 0x38 to 0x3F.
  const uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(vga.attributeController().read(i), palette[i]) << int(i);
  for (int i = 0; i < 256; ++i) {
    const Dac::Entry& e = vga.dac().entry(uint8_t(i));
    EXPECT_EQ(e.red, kDefaultDac[3 * i]) << i;
    EXPECT_EQ(e.green, kDefaultDac[3 * i + 1]) << i;
    EXPECT_EQ(e.blue, kDefaultDac[3 * i + 2]) << i;
  }
  // The EGA-compatible 64 colours, black beyond.
  EXPECT_EQ(vga.dac().rgb(0x14), 0xAA5500u);
  EXPECT_EQ(vga.dac().rgb(0x3F), 0xFFFFFFu);
  EXPECT_EQ(vga.dac().rgb(0x39), 0x5555FFu);
  EXPECT_EQ(vga.dac().rgb(0x40), 0u);
}

TEST(VideoBios, Mode3ClearsTheTextPageAndBit7KeepsMemory) {
  Machine m = makeMachine();
  // Dirties the last cell of the page, so a clear that stops short is caught.
  m.memory().write16(kText + 2 * 1999, 0x4E41);
  m.videoBios().setMode(0x03);
  EXPECT_EQ(cell(m, 24, 79), 0x0720);
  EXPECT_EQ(cell(m, 0, 0), 0x0720);
  EXPECT_EQ(m.videoBios().currentMode(), 0x03);

  m.videoBios().setMode(0x12);
  m.vga().videoMemory().setPlane(1, 500, 0x5A);
  // 0x92 is mode 0x12 with bit 7 set: the mode is set again but the planes are kept. The mode
  // reported afterwards is 0x12, without that bit.
  m.videoBios().setMode(0x92);
  EXPECT_EQ(m.vga().videoMemory().plane(1, 500), 0x5A);
  m.videoBios().setMode(0x13);  // not offered: nothing changes
  EXPECT_EQ(m.videoBios().currentMode(), 0x12);
}

TEST(VideoBios, StartsInTextModeWithTheConfiguredScreen) {
  struct Case {
    std::vector<uint8_t> screen;
    uint16_t cursor;
  } cases[] = {
      {{}, 0x0000},
      {screenWithRows(5), 0x0500},
      {screenWithRows(25), 0x1800},
  };
  // The cursor starts in column 0 of the row after the last used one: five rows give 0x0500. A
  // full screen has no such row, so it stays on row 24, 0x1800.
  for (const auto& c : cases) {
    MachineConfig config;
    config.textScreen = c.screen;
    Machine m = makeMachine(config);
    EXPECT_EQ(m.videoBios().currentMode(), 0x03);
    EXPECT_EQ(m.videoBios().cursorPosition(0), c.cursor) << c.screen.size();
    EXPECT_EQ(cell(m, 0, 0), 0x0720);
    if (!c.screen.empty()) {
      EXPECT_EQ(cell(m, 4, 3), 0x0700 | 'E');
    }
  }
}

TEST(VideoBios, CursorAndCharacterRead) {
  MachineConfig config;
  config.textScreen = screenWithRows(3);
  Machine m = makeMachine(config);
  // The attribute is the odd byte of the cell, hence the + 1; the character 'C' stays in place.
  m.memory().write8(kText + 2 * (2 * 80 + 3) + 1, 0x1F);
  m.videoBios().setCursorPosition(0, 2, 3);
  EXPECT_EQ(m.videoBios().cursorPosition(0), 0x0203);
  EXPECT_EQ(m.videoBios().readCharacterAttribute(0), 0x1F00 | 'C');
  m.videoBios().setCursorPosition(0, 2, 4);
  EXPECT_EQ(m.videoBios().readCharacterAttribute(0), 0x0720);
  // The word holds the column in its low byte and the row in its high byte: row 2, column 4 is
  // 0x0204.
  EXPECT_EQ(m.memory().read16(0x450), 0x0204);  // kept in the BIOS data area
}

TEST(VideoBios, TeletypeWritesMovesAndScrolls) {
  Machine m = makeMachine();
  VideoBios& bios = m.videoBios();
  // Backspace only moves the cursor back, so X replaces B. CR and LF then lead to row 1, where Y
  // leaves the cursor in column 1.
  for (char c : std::string("AB\x07\x08X\r\nY")) bios.teletype(uint8_t(c));
  EXPECT_EQ(cell(m, 0, 0), 0x0700 | 'A');
  EXPECT_EQ(cell(m, 0, 1), 0x0700 | 'X');
  EXPECT_EQ(cell(m, 0, 2), 0x0720);  // BEL wrote nothing
  EXPECT_EQ(cell(m, 1, 0), 0x0700 | 'Y');
  EXPECT_EQ(bios.cursorPosition(0), 0x0101);

  // The attribute of a cell stays; the line wraps after column 79.
  m.memory().write8(kText + 2 * (1 * 80 + 79) + 1, 0x4F);
  bios.setCursorPosition(0, 1, 79);
  bios.teletype('Z');
  EXPECT_EQ(cell(m, 1, 79), 0x4F00 | 'Z');
  EXPECT_EQ(bios.cursorPosition(0), 0x0200);

  // A line feed on the last row scrolls the page up.
  bios.setCursorPosition(0, 24, 5);
  bios.teletype('Q');
  bios.teletype('\n');
  // Q moved the cursor to column 6. The line feed keeps the column, and the row stays 24 because
  // the page moved instead.
  EXPECT_EQ(bios.cursorPosition(0), 0x1806);
  EXPECT_EQ(cell(m, 23, 5), 0x0700 | 'Q');
  EXPECT_EQ(cell(m, 24, 5), 0x0720);
  // What stood in row 1 is now row 0, attributes included: Z keeps its 0x4F.
  EXPECT_EQ(cell(m, 0, 0), 0x0700 | 'Y');
  EXPECT_EQ(cell(m, 0, 79), 0x4F00 | 'Z');
}

TEST(VideoBios, ReadsAttributePaletteRegisters) {
  Machine m = makeMachine();
  m.videoBios().setMode(0x12);
  EXPECT_EQ(m.videoBios().readAttributePaletteRegister(6), 0x14);
  EXPECT_EQ(m.videoBios().readAttributePaletteRegister(15), 0x3F);
  m.in(0x3DA);
  m.out(0x3C0, 0x26);
  m.out(0x3C0, 0x06);
  EXPECT_EQ(m.videoBios().readAttributePaletteRegister(6), 0x06);
}

TEST(VideoBios, FontTablesLieInTheVideoRom) {
  Machine m = makeMachine();
  struct Case {
    uint8_t bh;
    const uint8_t* font;
    uint16_t height;
    size_t bytes;
  } cases[] = {
      {3, kFont8x8, 8, sizeof kFont8x8},     {2, kFont8x14, 14, sizeof kFont8x14},
      {6, kFont8x16, 16, sizeof kFont8x16},  {5, kFont8x14, 14, sizeof kFont8x14},
      {7, kFont8x16, 16, sizeof kFont8x16},  {4, kFont8x8 + 128 * 8, 8, 128 * 8},
  };
  // Code 4 must point at the upper half of the 8x8 font: 128 glyphs of 8 bytes in, with 1024 bytes
  // to compare.
  for (const auto& c : cases) {
    uint16_t height = 0;
    FarPtr table = m.videoBios().fontTable(c.bh, &height);
    EXPECT_EQ(table.segment, 0xC000) << int(c.bh);
    EXPECT_EQ(height, c.height) << int(c.bh);
    const uint8_t* rom = m.memory().hostPointer(table);
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(std::memcmp(rom, c.font, c.bytes), 0) << int(c.bh);
  }
  // ROM: the program cannot overwrite the glyphs.
  FarPtr table = m.videoBios().fontTable(6);
  m.memory().write8(table.linear() + 0x41 * 16 + 5, 0x00);
  EXPECT_EQ(m.memory().read8(table.linear() + 0x41 * 16 + 5), kFont8x16[0x41 * 16 + 5]);
  m.videoBios().setMode(0x12);
  EXPECT_EQ(m.videoBios().fontTable(1), VideoBios::kFont8x16Table);
  uint16_t untouched = 99;
  // An unknown code yields a null pointer and leaves the caller's height alone.
  EXPECT_TRUE(m.videoBios().fontTable(9, &untouched).isNull());
  EXPECT_EQ(untouched, 99);
}

TEST(VideoBios, DisplayCombinationByAdapter) {
  struct Case {
    AdapterKind kind;
    uint8_t al, bl;
  } cases[] = {
      {AdapterKind::Vga, 0x1A, 0x08},
      {AdapterKind::Vesa, 0x1A, 0x08},
      {AdapterKind::Monochrome, 0x1A, 0x07},
      {AdapterKind::None, 0x00, 0x55},
  };
  for (const auto& c : cases) {
    MachineConfig config;
    config.vga = c.kind;
    Machine m = makeMachine(config);
    // Marker values: with no adapter the call returns 0 and must leave both bytes as they were.
    uint8_t bl = 0x55, bh = 0x66;
    EXPECT_EQ(m.videoBios().displayCombination(bl, bh), c.al) << int(c.kind);
    EXPECT_EQ(bl, c.bl) << int(c.kind);
    EXPECT_EQ(bh, c.kind == AdapterKind::None ? 0x66 : 0x00) << int(c.kind);
  }
}

TEST(VideoBios, VesaControllerInformationOnlyWithAVesaBios) {
  MachineConfig config;
  config.vga = AdapterKind::Vesa;
  config.vesaVersion = 102;
  config.vesaOem = "ACME SuperVGA";
  Machine m = makeMachine(config);
  uint8_t info[256];
  std::memset(info, 0xCC, sizeof info);
  ASSERT_EQ(m.videoBios().vesaControllerInfo(info), 0x004F);
  EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
  // Version 102 means 1.02: the minor number goes in byte 4, the major in byte 5.
  EXPECT_EQ(info[4], 2);
  EXPECT_EQ(info[5], 1);
  // Far pointers are stored offset first, while FarPtr takes the segment first, so the byte pairs
  // are swapped here.
  FarPtr oem{uint16_t(info[8] | info[9] << 8), uint16_t(info[6] | info[7] << 8)};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.memory().hostPointer(oem))), "ACME SuperVGA");
  FarPtr modes{uint16_t(info[16] | info[17] << 8), uint16_t(info[14] | info[15] << 8)};
  // The mode list is empty: its first word is already the terminator.
  EXPECT_EQ(m.memory().read16(modes.linear()), 0xFFFF);
  EXPECT_EQ(info[10], 0);

  config.vga = AdapterKind::Vga;
  Machine plain = makeMachine(config);
  std::memset(info, 0xCC, sizeof info);
  // A low byte other than 0x4F means the function is not supported, and the buffer must then stay
  // untouched.
  EXPECT_NE(plain.videoBios().vesaControllerInfo(info) & 0xFF, 0x4F);
  for (uint8_t b : info) ASSERT_EQ(b, 0xCC);

  config.vga = AdapterKind::Vesa;
  config.vesaVersion = 300;
  Machine three = makeMachine(config);
  ASSERT_EQ(three.videoBios().vesaControllerInfo(info), 0x004F);
  EXPECT_EQ(info[4], 0);
  EXPECT_EQ(info[5], 3);
}

}  // namespace
}  // namespace tarvo::platform
