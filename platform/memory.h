// The PC's 1 MB real-mode address space. The 0xA000 window belongs to the VGA
// adapter and is reached through its read and write paths; everything else is
// plain RAM or ROM held here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace tarvo::platform {

class Vga;

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  // Fixed places of this PC.
  static constexpr uint16_t kBiosDataSegment = 0x0040;
  static constexpr uint16_t kTextSegment = 0xB800;     // text page 0 of mode 3
  static constexpr uint16_t kVideoRomSegment = 0xC000; // font tables, VESA texts
  static constexpr uint16_t kDosPoolSegment = 0x1000;  // first DOS memory block

  Memory();
  void attachVga(Vga* vga) { vga_ = vga; }

  uint8_t read8(uint32_t linear);
  void write8(uint32_t linear, uint8_t value);
  uint8_t read8(FarPtr p) { return read8(p.linear()); }
  void write8(FarPtr p, uint8_t value) { write8(p.linear(), value); }
  uint16_t read16(uint32_t linear) { return uint16_t(read8(linear) | read8(linear + 1) << 8); }
  void write16(uint32_t linear, uint16_t v) { write8(linear, uint8_t(v)); write8(linear + 1, uint8_t(v >> 8)); }

  // A hint, no access: the byte at `linear` is used soon, so its host memory
  // is fetched meanwhile. Nothing the PC sees changes.
  void prefetch(uint32_t linear) const;

  // Direct access to RAM or ROM (not the VGA window) for the PC's own units
  // and for the program reading a far pointer it was handed. Returns nullptr
  // for the VGA window or beyond 1 MB.
  uint8_t* hostPointer(uint32_t linear);
  uint8_t* hostPointer(FarPtr p) { return hostPointer(p.linear()); }

  // The ROM area is writable only here, while the BIOS lays out its tables.
  void writeRom(uint32_t linear, const uint8_t* data, uint32_t size);

 private:
  std::unique_ptr<std::array<uint8_t, kSize>> bytes_;
  Vga* vga_ = nullptr;
};

}  // namespace tarvo::platform
