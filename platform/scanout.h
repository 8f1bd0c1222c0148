// Scan-out: builds the displayed 640 x 480 picture from the adapter's state,
// as the monitor would show it, with the mouse pointer laid over it.
#pragma once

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

// Lays a visible pointer over frame.rgb the way a driver draws it on the
// colour index: shown = (index AND screen mask) XOR cursor mask, with the
// shape's top-left corner at (x - hotX, y - hotY) in video memory (line y at
// address 80 y), so it appears wherever the display shows that memory:
// moved down with the picture while the hidden panel is in view, on every
// repetition of a stretched row. Without `lines`, line y shows address 80 y.
void layPointer(Frame& frame, const PointerImage& pointer, const ColourTable& colours,
                const LineAddresses* lines = nullptr);

class Scanout {
 public:
  explicit Scanout(Machine& machine);
  ~Scanout();
  // The current picture; scanned out again only when the machine changed.
  // Mode 03h shows the 80 x 25 text page at B800:0000 in the 8 x 16 font,
  // 400 lines centred between black bands; any other mode the planes at
  // 640 x 480.
  const Frame& frame();

 private:
  void traceLines();
  void scanGraphics(const ColourTable& colours);
  void scanText(const ColourTable& colours);

  Machine& machine_;
  std::unique_ptr<Frame> frame_;
  uint64_t generation_ = 0;
  PointerImage pointer_{};
  LineAddresses lineAddresses_{};
};

}  // namespace tarvo::platform
