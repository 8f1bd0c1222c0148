/*
 * Saves parts of the planar 16-colour screen and puts them back: a rectangle goes to a DOS memory
 * block, the whole screen to four XMS blocks, one per plane. The read map selects the plane to
 * read and the map mask the plane to write, so planes are copied one at a time. Coordinates,
 * segment and handles stay in dev().screenMem between a save and its restore, which gives the
 * memory back. Completed copies leave the map mask at 0x0F, with all planes enabled again.
 */
#include "device/screenmem.h"

#include "device/device.h"
#include "device/windowservices.h"
#include "platform/dos.h"
#include "platform/vgaports.h"
#include "platform/xms.h"

namespace tarvo::device {

namespace {

namespace vga = platform::vga;

// 0xA000:0000 as an XMS move takes it.
constexpr uint32_t kVideoWindowFar = uint32_t(vga::kVideoSegment) << 16;
// XMS allocates whole kilobytes, so the 37.5 KB of a plane are rounded up to 38.
constexpr uint16_t kPlaneKb = 38;
constexpr uint32_t kPlaneBytes = 38400;  // 480 lines of 80 bytes
constexpr uint16_t kScreenKb = 4 * kPlaneKb;

void sequencer(uint8_t index, uint8_t value) { pc().outWord(vga::kSequencerIndexPort, uint16_t(value << 8 | index)); }
void graphics(uint8_t index, uint8_t value) { pc().outWord(vga::kGraphicsIndexPort, uint16_t(value << 8 | index)); }

// Plain writes: every enabled plane takes the CPU byte as it is.
void replaceWrites() {
  graphics(vga::kBitMask, 0xFF);
  graphics(vga::kGraphicsMode, 0);
  graphics(vga::kEnableSetReset, 0);
  graphics(vga::kDataRotate, 0);
}

struct Area {
  uint16_t bytesPerRow, rows, start;
  uint16_t address(uint16_t row, uint16_t column) const { return uint16_t(start + row * 80 + column); }
};

Area areaOf(const RectangleStore& r) {
  // The extra byte covers edges that are not on a byte boundary: x 7 to 8 is 1 / 8 + 2 = 2 bytes,
  // since the two pixels lie in different bytes.
  return Area{uint16_t((r.x2 - r.x1) / 8 + 2), uint16_t(r.y2 - r.y1 + 1), uint16_t(r.y1 * 80 + r.x1 / 8)};
}

void freeHandles(ScreenStore& store) {
  for (uint16_t& handle : store.handles) {
    if (handle == 0) continue;
    uint8_t error = 0;
    // The handle is zeroed whatever the driver answers, so a second pass finds nothing left to
    // free.
    pc().xms().free(handle, error);
    handle = 0;
  }
}

bool driverKnown() { return !dev().machine.xmsEntry.isNull(); }

uint16_t parkPlanes(ScreenStore& store) {
  platform::Xms& xms = pc().xms();
  uint16_t totalKb = 0;
  uint8_t error = 0;
  if (!driverKnown()) return 1;
  xms.queryFreeMemory(totalKb, error);
  if (totalKb < kScreenKb) return 1;
  // The read map only takes effect in read mode 0, which this selects.
  graphics(vga::kGraphicsMode, 0);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    uint16_t handle = 0;
    if (xms.allocate(kPlaneKb, handle, error) != 1) return 1;
    // The handle is stored before the move, so that the caller can free this block too if the move
    // fails.
    store.handles[plane] = handle;
    // In an XMS move handle 0 stands for conventional memory, and the offset is then a
    // segment:offset address.
    const platform::ExtendedMove move{kPlaneBytes, 0, kVideoWindowFar, handle, 0};
    graphics(vga::kReadMapSelect, plane);
    if (xms.move(move, error) != 1) return 1;
  }
  return 0;
}

uint16_t unparkPlanes(ScreenStore& store) {
  platform::Xms& xms = pc().xms();
  if (!driverKnown()) return 1;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    uint16_t& handle = store.handles[plane];
    if (handle == 0) return 1;
    const platform::ExtendedMove move{kPlaneBytes, handle, 0, 0, kVideoWindowFar};
    sequencer(vga::kMapMask, uint8_t(1 << plane));
    uint8_t error = 0;
    if (xms.move(move, error) != 1) return 1;
    if (xms.free(handle, error) != 1) return 1;
    // Clearing the handle keeps the clean-up after a later failure from freeing this block twice.
    handle = 0;
  }
  return 0;
}

}  // namespace

void copyRectangleOut(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t* out) {
  const Area a = areaOf(RectangleStore{x1, x2, y1, y2, 0});
  platform::Memory& memory = pc().memory();
  graphics(vga::kGraphicsMode, 0);
  // Planes go from 3 down to 0, and copyRectangleIn relies on the same order. The output needs
  // rectangleBytes bytes for the same corners.
  for (int plane = 3; plane >= 0; --plane) {
    graphics(vga::kReadMapSelect, uint8_t(plane));
    for (uint16_t row = 0; row < a.rows; ++row)
      for (uint16_t b = 0; b < a.bytesPerRow; ++b) *out++ = memory.read8(vga::kVideoWindow + a.address(row, b));
  }
  sequencer(vga::kMapMask, 0x0F);
}

void copyRectangleIn(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const uint8_t* in) {
  const Area a = areaOf(RectangleStore{x1, x2, y1, y2, 0});
  platform::Memory& memory = pc().memory();
  replaceWrites();
  for (int plane = 3; plane >= 0; --plane) {
    sequencer(vga::kMapMask, uint8_t(1 << plane));
    for (uint16_t row = 0; row < a.rows; ++row)
      for (uint16_t b = 0; b < a.bytesPerRow; ++b) memory.write8(vga::kVideoWindow + a.address(row, b), *in++);
  }
  sequencer(vga::kMapMask, 0x0F);
  // replaceWrites switched set/reset off; it is left enabled for all four planes here, as after a
  // whole-screen restore.
  graphics(vga::kEnableSetReset, 0x0F);
}

uint32_t rectangleBytes(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  const Area a = areaOf(RectangleStore{x1, x2, y1, y2, 0});
  return 4u * a.rows * a.bytesPerRow;
}

void saveRectangle(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  RectangleStore& r = dev().screenMem.rectangle;
  r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
  graphics(vga::kGraphicsMode, 0);
  const Area a = areaOf(r);
  // Four planes at 16 bytes a paragraph make a division by 4, and the 2 makes up for rounding
  // down. Ten rows of 4 bytes need 160 bytes and get 40 / 4 + 2 = 12 paragraphs, 192 bytes.
  const uint16_t paragraphs = uint16_t(uint16_t(a.rows * a.bytesPerRow) / 4 + 2);
  uint16_t segment = 0, largest = 0;
  if (pc().dos().allocateMemory(paragraphs, segment, largest) == 0) {
    r.segment = segment;
    copyRectangleOut(x1, y1, x2, y2, pc().memory().hostPointer(uint32_t(segment) << 4));
  }
  recordStopLevel();
}

void restoreRectangle() {
  RectangleStore& r = dev().screenMem.rectangle;
  if (r.segment == 0) return;
  copyRectangleIn(r.x1, r.y1, r.x2, r.y2, pc().memory().hostPointer(uint32_t(r.segment) << 4));
  pc().dos().freeMemory(r.segment);
  // A segment of 0 means nothing is held, so a repeated restore does nothing.
  r.segment = 0;
}

uint16_t saveScreenToXms() {
  ScreenStore& store = dev().screenMem.screen;
  const uint16_t result = parkPlanes(store);
  // A failure part of the way leaves some blocks allocated; they are freed here, so either all
  // four planes are kept or none.
  if (result != 0) freeHandles(store);
  sequencer(vga::kMapMask, 0x0F);
  return result;
}

uint16_t restoreScreenFromXms() {
  // The XMS driver writes through the VGA registers like any other code, so plain writes must be
  // set up before the moves.
  replaceWrites();
  ScreenStore& store = dev().screenMem.screen;
  const uint16_t result = unparkPlanes(store);
  // The planes not reached keep no block.
  if (result != 0) freeHandles(store);
  sequencer(vga::kMapMask, 0x0F);
  graphics(vga::kEnableSetReset, 0x0F);
  return result;
}

}  // namespace tarvo::device
