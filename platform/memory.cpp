#include "platform/memory.h"

#include <cstring>

#include "platform/vga.h"
#include "platform/vgaports.h"

namespace tarvo::platform {

namespace {
constexpr uint32_t kVgaStart = vga::kVideoWindow;
constexpr uint32_t kVgaEnd = vga::kVideoWindow + vga::kVideoWindowSize;
constexpr uint32_t kRomStart = 0xC0000;
}  // namespace

Memory::Memory() : bytes_(std::make_unique<std::array<uint8_t, kSize>>()) { bytes_->fill(0); }

uint8_t Memory::read8(uint32_t linear) {
  linear &= kSize - 1;  // the 8086 wrap at 1 MB
  if (linear >= kVgaStart && linear < kVgaEnd)
    return vga_ ? vga_->readMemory(uint16_t(linear - kVgaStart)) : 0xFF;
  return (*bytes_)[linear];
}

void Memory::write8(uint32_t linear, uint8_t value) {
  linear &= kSize - 1;
  if (linear >= kVgaStart && linear < kVgaEnd) {
    if (vga_) vga_->writeMemory(uint16_t(linear - kVgaStart), value);
    return;
  }
  if (linear >= kRomStart) return;  // ROM
  // Only a byte that really changes is reported, as an offset from the text segment.
  if ((*bytes_)[linear] != value && linear >= uint32_t(kTextSegment) << 4 && vga_)
    vga_->noteTextMemoryChange(linear - (uint32_t(kTextSegment) << 4));
  (*bytes_)[linear] = value;
}

void Memory::prefetch(uint32_t linear) const {
  linear &= kSize - 1;
  if (linear >= kVgaStart && linear < kVgaEnd) {
    if (vga_) vga_->videoMemory().prefetch(uint16_t(linear - kVgaStart));
    return;
  }
  __builtin_prefetch(bytes_->data() + linear, 1);
}

uint8_t* Memory::hostPointer(uint32_t linear) {
  // Unlike read8, addresses past the end give nullptr instead of wrapping.
  if (linear >= kSize || (linear >= kVgaStart && linear < kVgaEnd)) return nullptr;
  return bytes_->data() + linear;
}

void Memory::writeRom(uint32_t linear, const uint8_t* data, uint32_t size) {
  // Subtracting avoids overflow in linear + size; a block that does not fit is not copied at all.
  if (linear >= kSize || size > kSize - linear) return;
  std::memcpy(bytes_->data() + linear, data, size);
}

}  // namespace tarvo::platform
