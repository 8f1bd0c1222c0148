// Where the program meets the VGA adapter: its I/O ports, the registers
// behind the index ports that the drawing code sets, and the processor's
// window on the planes.
#pragma once

#include <cstdint>

namespace tarvo::platform::vga {

// The ports. An index port takes a register number; its data port is the
// next one up, so a word written to the index port sets both.
inline constexpr uint16_t kAttributePort = 0x3C0;  // index and data through one flip-flop
inline constexpr uint16_t kAttributeReadPort = 0x3C1;
inline constexpr uint16_t kMiscOutputPort = 0x3C2;  // written; read, it is input status 0
inline constexpr uint16_t kSequencerIndexPort = 0x3C4;
inline constexpr uint16_t kSequencerDataPort = 0x3C5;
inline constexpr uint16_t kPelMaskPort = 0x3C6;
inline constexpr uint16_t kDacReadIndexPort = 0x3C7;  // read, it is the DAC state
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;
inline constexpr uint16_t kFeatureControlReadPort = 0x3CA;
inline constexpr uint16_t kMiscOutputReadPort = 0x3CC;
inline constexpr uint16_t kGraphicsIndexPort = 0x3CE;
inline constexpr uint16_t kGraphicsDataPort = 0x3CF;
inline constexpr uint16_t kCrtcIndexPort = 0x3D4;
inline constexpr uint16_t kCrtcDataPort = 0x3D5;
inline constexpr uint16_t kInputStatus1Port = 0x3DA;  // written, it is feature control

// The ports the adapter answers on.
constexpr bool isVgaPort(uint16_t port) {
  return (port >= kAttributePort && port <= kGraphicsDataPort) || port == kCrtcIndexPort || port == kCrtcDataPort ||
         port == kInputStatus1Port;
}

// Sequencer registers.
inline constexpr uint8_t kMapMask = 2;
// Graphics controller registers.
inline constexpr uint8_t kSetReset = 0;
inline constexpr uint8_t kEnableSetReset = 1;
inline constexpr uint8_t kDataRotate = 3;
inline constexpr uint8_t kReadMapSelect = 4;
inline constexpr uint8_t kGraphicsMode = 5;
inline constexpr uint8_t kBitMask = 8;

// The 64 KB window on the planes in the graphics modes: segment 0xA000.
inline constexpr uint16_t kVideoSegment = 0xA000;
inline constexpr uint32_t kVideoWindow = uint32_t(kVideoSegment) << 4;
inline constexpr uint32_t kVideoWindowSize = 0x10000;

}  // namespace tarvo::platform::vga
