// Scan-out: builds the displayed 640 x 480 picture from the adapter's state,
// as the monitor would show it, with the mouse pointer laid over it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace tarvo::platform {

class Machine;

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

class Scanout {
 public:
  explicit Scanout(Machine& machine);
  ~Scanout();
  // The current picture; scanned out again only when the machine changed.
  const Frame& frame();

 private:
  Machine& machine_;
  std::unique_ptr<Frame> frame_;
  uint64_t generation_ = 0;
};

}  // namespace tarvo::platform
