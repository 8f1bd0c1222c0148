/*
 * Serves int 10h for text mode 03h and graphics mode 12h by programming the VGA units and keeping
 * the BIOS data area in step. The constructor and setMode() share loadMode(), which sets up
 * registers, memory, data area and font vector together. Cursors and the active page live in
 * emulated memory, not in the object, so a program that writes the data area directly steers the
 * next call here. The int 10h services call Machine::service() first; the private helpers don't,
 * so services can share them. Text cells are read and changed through host pointers into the text
 * area.
 */
#include "platform/videobios.h"

#include <algorithm>
#include <cstring>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace tarvo::platform {

namespace {

// The standard VGA register sets of the two modes.
struct ModeRegisters {
  uint8_t sequencer[5];
  uint8_t miscellaneous;
  uint8_t crtc[Crtc::kRegisters];
  uint8_t attribute[AttributeController::kRegisters];
  uint8_t graphics[GraphicsController::kRegisters];
  // The last three fields are not registers: loadMode() copies them to the data area so that
  // programs can ask for the layout.
  uint8_t rows;        // text rows minus 1, for the BIOS data area
  uint8_t charHeight;
  uint16_t pageSize;
};

constexpr ModeRegisters kMode03 = {
    {0x03, 0x00, 0x03, 0x00, 0x02},
    0x67,
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
     0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x0F, 0xFF},
    24, 16, 0x1000};

// Mode 12h has 480 lines, which gives 480 / 16 = 30 text rows, stored as 29.
constexpr ModeRegisters kMode12 = {
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    0xE3,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
     0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    29, 16, 0xA000};

// BIOS data area fields (offsets from 0040:0000).
constexpr uint32_t kBda = uint32_t(Memory::kBiosDataSegment) << 4;
constexpr uint32_t kBdaMode = kBda + 0x49;
constexpr uint32_t kBdaColumns = kBda + 0x4A;
constexpr uint32_t kBdaPageSize = kBda + 0x4C;
constexpr uint32_t kBdaPageStart = kBda + 0x4E;
constexpr uint32_t kBdaCursor = kBda + 0x50;
constexpr uint32_t kBdaActivePage = kBda + 0x62;
constexpr uint32_t kBdaCrtcPort = kBda + 0x63;
constexpr uint32_t kBdaRows = kBda + 0x84;
constexpr uint32_t kBdaCharHeight = kBda + 0x85;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint32_t kTextBase = uint32_t(Memory::kTextSegment) << 4;
constexpr uint32_t kTextAreaBytes = 0x8000;  // eight pages of 4 KB

// Code 0 counts as blank too, so rows of zeros in the configured screen don't push the starting
// cursor down.
bool isBlank(uint8_t c) { return c == 0x20 || c == 0x00; }

}  // namespace

// The mode must be loaded before the screen is copied: loadMode() fills the text area with blanks
// and attribute 07h, and the copy then replaces only the character bytes.
VideoBios::VideoBios(Machine& machine) : machine_(machine) {
  layOutRom();
  loadMode(0x03, true);

  const auto& screen = machine_.config().textScreen;
  uint8_t* page = textPage(0);
  int lastRow = -1;
  for (size_t i = 0; i < std::min<size_t>(screen.size(), kColumns * kRows); ++i) {
    page[2 * i] = screen[i];
    if (!isBlank(screen[i])) lastRow = int(i / kColumns);
  }
  // With the last non-blank character at index 165, lastRow is 165 / 80 = 2 and the cursor starts
  // on row 3. A blank screen leaves lastRow at -1 and gives row 0.
  uint8_t row = uint8_t(std::min(lastRow + 1, kRows - 1));
  Memory& memory = machine_.memory();
  memory.write8(kBdaCursor, 0);
  memory.write8(kBdaCursor + 1, row);
}

// The tables sit back to back, so their offsets depend on their sizes: 256 glyphs of 8 bytes from
// 0x0100 end at 0x0900, 14-byte glyphs end at 0x1700 and 16-byte glyphs at 0x2700. Moving or
// enlarging one means moving those after it.
void VideoBios::layOutRom() {
  Memory& memory = machine_.memory();
  const uint8_t signature[3] = {0x55, 0xAA, 0x40};  // option ROM of 32 KB
  memory.writeRom(FarPtr{0xC000, 0}.linear(), signature, sizeof signature);
  memory.writeRom(kFont8x8Table.linear(), kFont8x8, sizeof kFont8x8);
  memory.writeRom(kFont8x14Table.linear(), kFont8x14, sizeof kFont8x14);
  memory.writeRom(kFont8x16Table.linear(), kFont8x16, sizeof kFont8x16);
  // FFFFh ends a VESA mode list, so this list is empty.
  const uint8_t noModes[2] = {0xFF, 0xFF};
  memory.writeRom(kVesaModeList.linear(), noModes, sizeof noModes);
  const std::string& oem = machine_.config().vesaOem;
  // The extra zeroed byte keeps the text terminated even when the name is cut to kVesaOemTextMax
  // characters.
  uint8_t text[kVesaOemTextMax + 1] = {};
  std::memcpy(text, oem.data(), std::min<size_t>(oem.size(), kVesaOemTextMax));
  memory.writeRom(kVesaOemText.linear(), text, sizeof text);
  // int 1Fh: the upper half of the 8 x 8 font, for graphics modes.
  machine_.setVector(0x1F, InterruptVector{FarPtr{kFont8x8Table.segment, uint16_t(kFont8x8Table.offset + 128 * 8)}});
}

void VideoBios::setMode(uint8_t mode) {
  machine_.service();
  // Bit 7 is a flag and not part of the number: 92h selects mode 12h and keeps video memory.
  uint8_t number = mode & 0x7F;
  if (number != 0x03 && number != 0x12) return;
  loadMode(number, !(mode & 0x80));
}

// Any mode other than 0x12 gets the mode 03h set, so callers must pass a number that has already
// been checked.
void VideoBios::loadMode(uint8_t mode, bool clearMemory) {
  const ModeRegisters& r = mode == 0x12 ? kMode12 : kMode03;
  Vga& vga = machine_.vga();
  for (uint8_t i = 0; i < 5; ++i) vga.sequencer().write(i, r.sequencer[i]);
  vga.setMiscellaneousOutput(r.miscellaneous);
  vga.crtc().load(r.crtc);
  AttributeController& attribute = vga.attributeController();
  for (uint8_t i = 0; i < AttributeController::kRegisters; ++i) attribute.write(i, r.attribute[i]);
  // The attribute port takes index and data in turn, so the flip-flop is reset to make 0x20 an
  // index write. The second reset leaves the port expecting an index again, which a program may
  // rely on.
  attribute.resetFlipFlop();
  attribute.writePort(0x20);  // palette address source: the display runs
  attribute.resetFlipFlop();
  for (uint8_t i = 0; i < GraphicsController::kRegisters; ++i) vga.graphicsController().write(i, r.graphics[i]);
  vga.dac().setPelMask(0xFF);
  vga.dac().load(kDefaultDac);

  Memory& memory = machine_.memory();
  if (clearMemory) {
    // Only the memory the new mode displays is cleared: the planes for 12h, or all eight text
    // pages for 03h.
    if (mode == 0x12) {
      vga.videoMemory().clear();
    } else {
      uint8_t* text = memory.hostPointer(kTextBase);
      for (uint32_t i = 0; i < kTextAreaBytes; i += 2) {
        text[i] = 0x20;
        text[i + 1] = 0x07;
      }
    }
  }

  memory.write8(kBdaMode, mode);
  memory.write16(kBdaColumns, kColumns);
  memory.write16(kBdaPageSize, r.pageSize);
  memory.write16(kBdaPageStart, 0);
  // Two bytes for each of eight pages. The cursors go home even when the caller asked to keep
  // video memory.
  for (uint32_t i = 0; i < 16; ++i) memory.write8(kBdaCursor + i, 0);
  memory.write8(kBdaActivePage, 0);
  memory.write16(kBdaCrtcPort, 0x3D4);
  memory.write8(kBdaRows, r.rows);
  memory.write16(kBdaCharHeight, r.charHeight);
  // int 43h: the graphics font of the mode.
  machine_.setVector(0x43, InterruptVector{mode == 0x12 ? kFont8x16Table : kFont8x8Table});

  mode_ = mode;
  machine_.notePictureChange();
}

// The page number wraps at eight, so 9 means page 1. A page holds 80 * 25 * 2 = 4000 bytes of its
// 4096.
uint8_t* VideoBios::textPage(uint8_t page) {
  return machine_.memory().hostPointer(kTextBase + uint32_t(page & 7) * 0x1000);
}

// The position is stored unchecked, so code that turns a cursor into a cell address has to check
// or clamp it first.
void VideoBios::setCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  machine_.service();
  Memory& memory = machine_.memory();
  memory.write8(kBdaCursor + 2u * (page & 7), column);
  memory.write8(kBdaCursor + 2u * (page & 7) + 1, row);
}

uint16_t VideoBios::cursorPosition(uint8_t page) {
  machine_.service();
  return cursorOf(page);
}

// Packs the row in the high byte and the column in the low one: row 3, column 5 gives 0x0305.
uint16_t VideoBios::cursorOf(uint8_t page) {
  Memory& memory = machine_.memory();
  uint32_t at = kBdaCursor + 2u * (page & 7);
  return uint16_t(memory.read8(at + 1) << 8 | memory.read8(at));
}

uint16_t VideoBios::readCharacterAttribute(uint8_t page) {
  machine_.service();
  if (mode_ != 0x03) return 0;
  uint16_t cursor = cursorOf(page);
  unsigned row = cursor >> 8, column = cursor & 0xFF;
  // A cursor outside 80 x 25 has no cell, and reading there could run into another page or past
  // the text area.
  if (row >= kRows || column >= kColumns) return 0;
  const uint8_t* cell = textPage(page) + 2 * (row * kColumns + column);
  return uint16_t(cell[1] << 8 | cell[0]);
}

void VideoBios::scrollUp(uint8_t page, uint8_t attribute) {
  uint8_t* text = textPage(page);
  // Source and destination overlap, hence memmove. It shifts 24 rows, 3840 bytes, and leaves the
  // bottom row to be blanked below.
  std::memmove(text, text + 2 * kColumns, 2 * kColumns * (kRows - 1));
  uint8_t* last = text + 2 * kColumns * (kRows - 1);
  for (int i = 0; i < kColumns; ++i) {
    last[2 * i] = 0x20;
    last[2 * i + 1] = attribute;
  }
}

void VideoBios::teletype(uint8_t character) {
  machine_.service();
  if (mode_ != 0x03) return;
  Memory& memory = machine_.memory();
  uint8_t page = memory.read8(kBdaActivePage) & 7;
  uint16_t cursor = cursorOf(page);
  // An out-of-range cursor is pulled to the nearest edge, and the corrected position is stored at
  // the end: row 30, column 90 is treated as row 24, column 79.
  int row = std::min(cursor >> 8, kRows - 1), column = std::min(cursor & 0xFF, kColumns - 1);
  uint8_t* text = textPage(page);
  switch (character) {
    case 0x07: return;
    // Backspace only moves: it erases nothing and stops at column 0 instead of going up a row.
    case 0x08: if (column > 0) --column; break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
      text[2 * (row * kColumns + column)] = character;
      // The wrap happens as soon as column 79 is written, so a character in the bottom right
      // corner scrolls the page at once.
      if (++column == kColumns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row == kRows) {
    // The new line takes the attribute under the cursor, as the PC BIOS does.
    scrollUp(page, text[2 * ((kRows - 1) * kColumns + column) + 1]);
    row = kRows - 1;
  }
  memory.write8(kBdaCursor + 2u * page, uint8_t(column));
  memory.write8(kBdaCursor + 2u * page + 1, uint8_t(row));
  machine_.notePictureChange();
}

uint8_t VideoBios::readAttributePaletteRegister(uint8_t index) {
  machine_.service();
  return machine_.vga().attributeController().read(index);
}

FarPtr VideoBios::fontTable(uint8_t bh, uint16_t* bytesPerChar) {
  machine_.service();
  FarPtr table;
  uint16_t height;
  switch (bh) {
    case 0: table = machine_.vector(0x1F).address; height = 8; break;
    case 1:
      table = machine_.vector(0x43).address;
      // The vector holds only an address, so the height follows the mode, matching the font
      // loadMode() put there.
      height = mode_ == 0x12 ? 16 : 8;
      break;
    case 2: case 5: table = kFont8x14Table; height = 14; break;
    case 3: table = kFont8x8Table; height = 8; break;
    // Skips 128 glyphs of 8 bytes: 0x0100 + 0x0400 = 0x0500, the address layOutRom() gives int
    // 1Fh.
    case 4: table = FarPtr{kFont8x8Table.segment, uint16_t(kFont8x8Table.offset + 128 * 8)}; height = 8; break;
    case 6: case 7: table = kFont8x16Table; height = 16; break;
    default: return FarPtr{};
  }
  if (bytesPerChar) *bytesPerChar = height;
  return table;
}

uint8_t VideoBios::displayCombination(uint8_t& activeBl, uint8_t& alternateBh) {
  machine_.service();
  switch (machine_.config().vga) {
    case AdapterKind::Vga:
    case AdapterKind::Vesa: activeBl = 0x08; break;
    case AdapterKind::Monochrome: activeBl = 0x07; break;
    case AdapterKind::None: return 0x00;
  }
  alternateBh = 0x00;
  return 0x1A;
}

uint16_t VideoBios::vesaControllerInfo(uint8_t* buffer256) {
  machine_.service();
  if (machine_.config().vga != AdapterKind::Vesa) return 0x4F00;
  uint8_t* b = buffer256;
  // The caller must supply all 256 bytes. Fields not set below, the capabilities among them, rely
  // on this zeroing.
  std::memset(b, 0, 256);
  std::memcpy(b, "VESA", 4);
  uint16_t version = machine_.config().vesaVersion;
  // The setting is decimal with the major number in the hundreds: 102 gives bytes 2 and 1, read as
  // the word 0102h.
  b[4] = uint8_t(version % 100);
  b[5] = uint8_t(version / 100);
  // Stores a far pointer as x86 expects, offset first and low bytes first: C000:2710 becomes 10 27
  // 00 C0.
  auto putFar = [b](int at, FarPtr p) {
    b[at] = uint8_t(p.offset);
    b[at + 1] = uint8_t(p.offset >> 8);
    b[at + 2] = uint8_t(p.segment);
    b[at + 3] = uint8_t(p.segment >> 8);
  };
  putFar(6, kVesaOemText);
  // Capabilities (bytes 10..13) 0: a fixed 6-bit DAC, VGA compatible.
  putFar(14, kVesaModeList);
  b[18] = 4;  // 256 KB in 64 KB blocks
  return 0x004F;
}

}  // namespace tarvo::platform
