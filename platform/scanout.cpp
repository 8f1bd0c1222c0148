#include "platform/scanout.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "platform/vga.h"
#include "platform/videobios.h"

namespace tarvo::platform {

namespace {

static_assert(std::endian::native == std::endian::little, "pixel bytes are stored from a 64-bit word");

constexpr int kBytesPerRow = Frame::kWidth / 8;
constexpr int kTextTop = (Frame::kHeight - 400) / 2;

// For plane p and a plane byte b: the eight pixels' bit p, pixel i (bit 7 - i
// of b) in byte i of the word.
using PixelTable = std::array<std::array<uint64_t, 256>, 4>;
constexpr PixelTable makePixelTable() {
  PixelTable t{};
  for (int p = 0; p < 4; ++p)
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) t[p][b] |= uint64_t(1) << (8 * i + p);
  return t;
}
constexpr PixelTable kPixels = makePixelTable();

bool samePointer(const PointerImage& a, const PointerImage& b) {
  if (!a.visible && !b.visible) return true;
  return a.visible == b.visible && a.x == b.x && a.y == b.y && a.hotX == b.hotX && a.hotY == b.hotY &&
         std::equal(a.screenMask, a.screenMask + 16, b.screenMask) &&
         std::equal(a.cursorMask, a.cursorMask + 16, b.cursorMask);
}

}  // namespace

ColourTable colourTable(const Vga& vga) {
  ColourTable t{};
  for (uint8_t c = 0; c < 16; ++c) t[c] = vga.dac().rgb(vga.attributeController().dacIndex(c));
  return t;
}

void layPointer(Frame& frame, const PointerImage& pointer, const ColourTable& colours,
                const LineAddresses* lines) {
  if (!pointer.visible) return;
  const int left = int(pointer.x) - pointer.hotX;
  const int top = int(pointer.y) - pointer.hotY;
  const uint16_t first = uint16_t(top * kBytesPerRow);
  for (int y = 0; y < Frame::kHeight; ++y) {
    const int lineStart = lines ? (*lines)[size_t(y)] : y * kBytesPerRow;
    // Most lines show memory nowhere near the pointer's 16 rows.
    if (uint16_t(lineStart - first + kBytesPerRow) >= 17 * kBytesPerRow) continue;
    for (int row = 0; row < 16; ++row) {
      if (top + row < 0) continue;
      // How many bytes the pointer row's memory lies after this line's start.
      int offset = uint16_t((top + row) * kBytesPerRow - lineStart);
      if (offset >= 0x8000) offset -= 0x10000;
      if (offset <= -kBytesPerRow || offset >= kBytesPerRow) continue;
      for (int column = 0; column < 16; ++column) {
        const int x = left + column + 8 * offset;
        if (left + column < 0 || x < 0 || x >= Frame::kWidth) continue;
        const uint16_t bit = uint16_t(0x8000 >> column);
        const size_t i = size_t(y) * Frame::kWidth + size_t(x);
        const uint8_t shown = uint8_t((frame.index[i] & (pointer.screenMask[row] & bit ? 0x0F : 0)) ^
                                      (pointer.cursorMask[row] & bit ? 0x0F : 0));
        frame.rgb[i] = colours[shown];
      }
    }
  }
}

Scanout::Scanout(Machine& machine) : machine_(machine), frame_(std::make_unique<Frame>()) {}
Scanout::~Scanout() = default;

const Frame& Scanout::frame() {
  PointerImage pointer = machine_.mouse().pointerImage();
  uint64_t generation = machine_.pictureGeneration();
  if (generation == generation_ && samePointer(pointer, pointer_)) return *frame_;
  generation_ = generation;
  pointer_ = pointer;

  ColourTable colours = colourTable(machine_.vga());
  if (machine_.videoBios().currentMode() == 0x03) {
    scanText(colours);
  } else {
    scanGraphics(colours);
    layPointer(*frame_, pointer, colours, &lineAddresses_);
  }
  return *frame_;
}

// Where each displayed line starts in video memory: the start address,
// each row shown (max scan line + 1) times, every address after the line
// compare line counting again from 0 with the row counter restarted.
void Scanout::traceLines() {
  const Crtc& crtc = machine_.vga().crtc();
  const uint16_t lineCompare = crtc.lineCompare();
  const unsigned repeat = crtc.maxScanLine();
  uint16_t address = crtc.startAddress();
  unsigned rowLine = 0;
  for (int y = 0; y < Frame::kHeight; ++y) {
    lineAddresses_[size_t(y)] = address;
    if (y == lineCompare) {
      address = 0;
      rowLine = 0;
    } else if (++rowLine > repeat) {
      rowLine = 0;
      address = uint16_t(address + kBytesPerRow);
    }
  }
}

void Scanout::scanGraphics(const ColourTable& colours) {
  traceLines();
  const uint32_t* planes = machine_.vga().videoMemory().data();
  Frame& f = *frame_;
  for (int y = 0; y < Frame::kHeight; ++y) {
    const uint16_t address = lineAddresses_[size_t(y)];
    uint8_t* index = f.index.data() + size_t(y) * Frame::kWidth;
    uint32_t* rgb = f.rgb.data() + size_t(y) * Frame::kWidth;
    if (y > 0 && address == lineAddresses_[size_t(y) - 1]) {
      // A repeated row: the same memory as the line above.
      std::memcpy(index, index - Frame::kWidth, Frame::kWidth);
      std::memcpy(rgb, rgb - Frame::kWidth, Frame::kWidth * sizeof(uint32_t));
      continue;
    }
    for (int i = 0; i < kBytesPerRow; ++i) {
      uint32_t v = planes[uint16_t(address + i)];
      uint64_t pixels = kPixels[0][v & 0xFF] | kPixels[1][(v >> 8) & 0xFF] |
                        kPixels[2][(v >> 16) & 0xFF] | kPixels[3][v >> 24];
      std::memcpy(index + 8 * i, &pixels, 8);
      for (int p = 0; p < 8; ++p) rgb[8 * i + p] = colours[index[8 * i + p]];
    }
  }
}

void Scanout::scanText(const ColourTable& colours) {
  Frame& f = *frame_;
  f.index.fill(0);
  std::fill(f.rgb.begin(), f.rgb.begin() + kTextTop * Frame::kWidth, 0u);
  std::fill(f.rgb.end() - kTextTop * Frame::kWidth, f.rgb.end(), 0u);
  const uint8_t* page = machine_.memory().hostPointer(uint32_t(Memory::kTextSegment) << 4);
  for (int row = 0; row < 25; ++row) {
    for (int line = 0; line < 16; ++line) {
      uint32_t* out = f.rgb.data() + size_t(kTextTop + row * 16 + line) * Frame::kWidth;
      for (int column = 0; column < 80; ++column) {
        const uint8_t* cell = page + 2 * (row * 80 + column);
        uint8_t bits = kFont8x16[cell[0] * 16 + line];
        uint32_t foreground = colours[cell[1] & 0x0F];
        uint32_t background = colours[cell[1] >> 4];
        for (int p = 0; p < 8; ++p) *out++ = (bits & (0x80 >> p)) ? foreground : background;
      }
    }
  }
}

}  // namespace tarvo::platform
