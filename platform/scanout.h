// Scan-out: builds the displayed 640 x 480 picture from the adapter's state,
// as the monitor would show it, with the mouse pointer laid over it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/pointer.h"

namespace tarvo::platform {

class Machine;
class Vga;

struct Frame {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  // 0x00RRGGBB per pixel, 8 bits a channel, pointer included.
  std::array<uint32_t, kWidth * kHeight> rgb{};
  // Colour index 0..15 per pixel as read from video memory after start
  // address, split and row repetition, before the attribute registers and
  // without the pointer. All 0 in text mode.
  std::array<uint8_t, kWidth * kHeight> index{};
};

// The RGB value each colour index 0..15 is shown with now: attribute
// palette register, then DAC entry.
using ColourTable = std::array<uint32_t, 16>;
ColourTable colourTable(const Vga& vga);

// The video memory address each displayed line starts at.
using LineAddresses = std::array<uint16_t, Frame::kHeight>;

// Where a picture changed: on each displayed line the pixel columns
// left..right - 1 hold every change (left == right where the line did not
// change), and bit i of the line's 80-bit mask (`low`, then `high`) is set
// when columns 8 i .. 8 i + 7 hold one, so that changes far apart on a line
// need not be sent as one.
struct FrameChanges {
  std::array<uint16_t, Frame::kHeight> left{}, right{};
  std::array<uint64_t, Frame::kHeight> low{};
  std::array<uint16_t, Frame::kHeight> high{};
  bool any = false;
  void add(int y, int fromX, int toX) {
    if (fromX >= toX) return;
    const size_t i = size_t(y);
    if (left[i] == right[i]) {
      left[i] = uint16_t(fromX);
      right[i] = uint16_t(toX);
    } else {
      if (fromX < left[i]) left[i] = uint16_t(fromX);
      if (toX > right[i]) right[i] = uint16_t(toX);
    }
    const unsigned a = unsigned(fromX) / 8, b = unsigned(toX + 7) / 8;  // bytes a..b - 1
    auto bits = [](unsigned from, unsigned to) {  // bits from..to - 1 of a word, to <= 64
      return from >= to ? uint64_t(0) : (to - from == 64 ? ~uint64_t(0) : ((uint64_t(1) << (to - from)) - 1) << from);
    };
    low[i] |= bits(std::min(a, 64u), std::min(b, 64u));
    high[i] = uint16_t(high[i] | bits(a > 64 ? a - 64 : 0, b > 64 ? b - 64 : 0));
    any = true;
  }
  void addRows(int top, int bottom) {  // whole lines top..bottom - 1
    for (int y = top; y < bottom; ++y) add(y, 0, Frame::kWidth);
  }
  bool changed(int y) const { return left[size_t(y)] != right[size_t(y)]; }
  void clear() {
    if (!any) return;
    left.fill(0);
    right.fill(0);
    low.fill(0);
    high.fill(0);
    any = false;
  }
};

// Lays a visible pointer over frame.rgb the way a driver draws it on the
// colour index: shown = (index AND screen mask) XOR cursor mask, with the
// shape's top-left corner at (x - hotX, y - hotY) in video memory (line y at
// address 80 y), so it appears wherever the display shows that memory:
// moved down with the picture while the hidden panel is in view, on every
// repetition of a stretched row. Without `lines`, line y shows address 80 y.
// The pixels it lays are added to `laid` when given.
void layPointer(Frame& frame, const PointerImage& pointer, const ColourTable& colours,
                const LineAddresses* lines = nullptr, FrameChanges* laid = nullptr);

class Scanout {
 public:
  explicit Scanout(Machine& machine);
  ~Scanout();
  // The current picture; scanned out again only when the machine changed.
  // Mode 03h shows the 80 x 25 text page at B800:0000 in the 8 x 16 font,
  // 400 lines centred between black bands; any other mode the planes at
  // 640 x 480.
  // Only what changed is converted again: the lines showing video memory
  // written since (the written bytes of each), every line when the colours
  // changed, the lines whose address moved (start address, split, row
  // repetition), the text rows written, the pointer's old and new place. A
  // change the machine could not say more of redraws all.
  const Frame& frame();
  // What changed in the frames scanned out since forgetChanges().
  const FrameChanges& changes() const { return changes_; }
  void forgetChanges() { changes_.clear(); }

 private:
  void traceLines();
  void scanGraphics(bool all, bool coloursChanged);
  void scanGraphicsBytes(int y, int first, int last);
  // The same for written bytes; only those whose pixels differ from the
  // frame's are converted and noted as changes.
  void scanWrittenBytes(int y, int first, int last);
  // Byte i's eight pixels into a line's indices and colours.
  void storePixels(uint8_t* index, uint32_t* rgb, int i, uint64_t pixels) const;
  void scanText(bool all);
  void scanTextRow(int row);
  void coloursFromIndex(int y, int fromX, int toX);

  Machine& machine_;
  std::unique_ptr<Frame> frame_;
  bool scanned_ = false;
  bool textMode_ = false;
  uint64_t generation_ = 0;
  uint64_t fullGeneration_ = 0;
  PointerImage pointer_{};
  ColourTable colours_{};
  LineAddresses lineAddresses_{};
  FrameChanges pointerLaid_;  // where the pointer lies in frame_->rgb
  FrameChanges changes_;
};

}  // namespace tarvo::platform
