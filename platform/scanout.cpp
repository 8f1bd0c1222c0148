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

// The colour indices of the eight pixels of plane word `v`, pixel i in byte i.
uint64_t pixelsOf(uint32_t v) {
  return kPixels[0][v & 0xFF] | kPixels[1][(v >> 8) & 0xFF] | kPixels[2][(v >> 16) & 0xFF] | kPixels[3][v >> 24];
}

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
                const LineAddresses* lines, FrameChanges* laid) {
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
        if (laid) laid->add(y, x, x + 1);
      }
    }
  }
}

Scanout::Scanout(Machine& machine) : machine_(machine), frame_(std::make_unique<Frame>()) {}
Scanout::~Scanout() = default;

const Frame& Scanout::frame() {
  const PointerImage pointer = machine_.mouse().pointerImage();
  const uint64_t generation = machine_.pictureGeneration();
  if (scanned_ && generation == generation_ && samePointer(pointer, pointer_)) return *frame_;
  generation_ = generation;

  Vga& vga = machine_.vga();
  const bool text = machine_.videoBios().currentMode() == 0x03;
  const ColourTable colours = colourTable(vga);
  const bool all = !scanned_ || machine_.fullPictureGeneration() != fullGeneration_ || text != textMode_;
  const bool coloursChanged = colours != colours_;
  scanned_ = true;
  fullGeneration_ = machine_.fullPictureGeneration();
  textMode_ = text;
  colours_ = colours;

  if (text) {
    scanText(all || coloursChanged);
    pointerLaid_.clear();
  } else {
    const bool pointerChanged = !samePointer(pointer, pointer_);
    // The old pointer's pixels return to the picture under it.
    if (pointerChanged && !all && !coloursChanged) {
      for (int y = 0; y < Frame::kHeight; ++y)
        if (pointerLaid_.changed(y)) {
          coloursFromIndex(y, pointerLaid_.left[size_t(y)], pointerLaid_.right[size_t(y)]);
          changes_.add(y, pointerLaid_.left[size_t(y)], pointerLaid_.right[size_t(y)]);
        }
    }
    scanGraphics(all, coloursChanged);
    // Laid again where the picture under it was converted again.
    pointerLaid_.clear();
    layPointer(*frame_, pointer, colours, &lineAddresses_, &pointerLaid_);
    if (pointerChanged) {
      for (int y = 0; y < Frame::kHeight; ++y)
        if (pointerLaid_.changed(y))
          changes_.add(y, pointerLaid_.left[size_t(y)], pointerLaid_.right[size_t(y)]);
    }
  }
  pointer_ = pointer;
  vga.videoMemory().forgetWritten();
  vga.forgetTextRowsWritten();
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

void Scanout::coloursFromIndex(int y, int fromX, int toX) {
  const uint8_t* index = frame_->index.data() + size_t(y) * Frame::kWidth;
  uint32_t* rgb = frame_->rgb.data() + size_t(y) * Frame::kWidth;
  for (int x = fromX; x < toX; ++x) rgb[x] = colours_[index[x]];
}

// Bytes first..last of line y, from video memory.
void Scanout::scanGraphicsBytes(int y, int first, int last) {
  const uint32_t* planes = machine_.vga().videoMemory().data();
  const uint16_t address = lineAddresses_[size_t(y)];
  uint8_t* index = frame_->index.data() + size_t(y) * Frame::kWidth;
  uint32_t* rgb = frame_->rgb.data() + size_t(y) * Frame::kWidth;
  for (int i = first; i <= last; ++i) storePixels(index, rgb, i, pixelsOf(planes[uint16_t(address + i)]));
}

void Scanout::storePixels(uint8_t* index, uint32_t* rgb, int i, uint64_t pixels) const {
  std::memcpy(index + 8 * i, &pixels, 8);
  for (int p = 0; p < 8; ++p) rgb[8 * i + p] = colours_[(pixels >> (8 * p)) & 0x0F];
}

void Scanout::scanWrittenBytes(int y, int first, int last) {
  const uint32_t* planes = machine_.vga().videoMemory().data();
  const uint16_t address = lineAddresses_[size_t(y)];
  uint8_t* index = frame_->index.data() + size_t(y) * Frame::kWidth;
  uint32_t* rgb = frame_->rgb.data() + size_t(y) * Frame::kWidth;
  // A byte drawn over and back again (a shape erased and drawn one pixel
  // on) is as it was: nothing to convert or send.
  int runFrom = -1;
  for (int i = first; i <= last + 1; ++i) {
    bool differs = false;
    if (i <= last) {
      const uint64_t pixels = pixelsOf(planes[uint16_t(address + i)]);
      uint64_t old;
      std::memcpy(&old, index + 8 * i, 8);
      differs = pixels != old;
      if (differs) storePixels(index, rgb, i, pixels);
    }
    if (differs && runFrom < 0) {
      runFrom = i;
    } else if (!differs && runFrom >= 0) {
      changes_.add(y, 8 * runFrom, 8 * i);
      runFrom = -1;
    }
  }
}

void Scanout::scanGraphics(bool all, bool coloursChanged) {
  const LineAddresses before = lineAddresses_;
  traceLines();
  const VideoMemory& memory = machine_.vga().videoMemory();
  const bool written = memory.anyWritten();
  Frame& f = *frame_;
  bool aboveWhole = false;  // the line above was converted whole in this pass
  for (int y = 0; y < Frame::kHeight; ++y) {
    const uint16_t address = lineAddresses_[size_t(y)];
    if (!all && address == before[size_t(y)]) {
      aboveWhole = false;
      uint64_t low = 0;
      uint16_t high = 0;
      if (written) memory.writtenRow(address, low, high);
      if (coloursChanged) {
        // Every pixel is shown in new colours: the unwritten ones from their index.
        if (low || high) {
          scanGraphicsBytes(y, 0, kBytesPerRow - 1);
        } else {
          coloursFromIndex(y, 0, Frame::kWidth);
        }
        changes_.add(y, 0, Frame::kWidth);
        continue;
      }
      // The written bytes, a group of eight (64 pixels) at a time.
      for (int group = 0; group < kBytesPerRow / 8; ++group) {
        const unsigned bits =
            unsigned(group < 8 ? low >> (8 * group) : uint64_t(high) >> (8 * (group - 8))) & 0xFF;
        if (!bits) continue;
        const int from = 8 * group + std::countr_zero(bits);
        const int to = 8 * group + 8 - std::countl_zero(uint8_t(bits));
        scanWrittenBytes(y, from, to - 1);
      }
      continue;
    }
    if (aboveWhole && address == lineAddresses_[size_t(y) - 1]) {
      // A repeated row: the same memory as the line above, converted just now.
      std::memcpy(f.index.data() + size_t(y) * Frame::kWidth, f.index.data() + size_t(y - 1) * Frame::kWidth,
                  Frame::kWidth);
      std::memcpy(f.rgb.data() + size_t(y) * Frame::kWidth, f.rgb.data() + size_t(y - 1) * Frame::kWidth,
                  Frame::kWidth * sizeof(uint32_t));
    } else {
      scanGraphicsBytes(y, 0, kBytesPerRow - 1);
    }
    aboveWhole = true;
    changes_.add(y, 0, Frame::kWidth);
  }
}

void Scanout::scanTextRow(int row) {
  const uint8_t* page = machine_.memory().hostPointer(uint32_t(Memory::kTextSegment) << 4);
  for (int line = 0; line < 16; ++line) {
    uint32_t* out = frame_->rgb.data() + size_t(kTextTop + row * 16 + line) * Frame::kWidth;
    for (int column = 0; column < 80; ++column) {
      const uint8_t* cell = page + 2 * (row * 80 + column);
      uint8_t bits = kFont8x16[cell[0] * 16 + line];
      uint32_t foreground = colours_[cell[1] & 0x0F];
      uint32_t background = colours_[cell[1] >> 4];
      for (int p = 0; p < 8; ++p) *out++ = (bits & (0x80 >> p)) ? foreground : background;
    }
  }
  changes_.addRows(kTextTop + row * 16, kTextTop + row * 16 + 16);
}

void Scanout::scanText(bool all) {
  Frame& f = *frame_;
  if (all) {
    f.index.fill(0);
    std::fill(f.rgb.begin(), f.rgb.begin() + kTextTop * Frame::kWidth, 0u);
    std::fill(f.rgb.end() - kTextTop * Frame::kWidth, f.rgb.end(), 0u);
    changes_.addRows(0, Frame::kHeight);
  }
  const uint32_t written = machine_.vga().textRowsWritten();
  for (int row = 0; row < 25; ++row)
    if (all || (written >> row & 1)) scanTextRow(row);
}

}  // namespace tarvo::platform
