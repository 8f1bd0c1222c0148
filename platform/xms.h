// An XMS driver: extended-memory blocks by handle, held on the host, and the
// move function that copies between them and conventional memory.
//
// A program finds the driver through int 2Fh (AX=4300h, AX=4310h) and then
// far-calls its entry point with the function number in AH; here each
// function is a typed method with the registers as results and reference
// parameters. With config.xmsKb = 0 there is no driver: the installation
// check answers 0 and every function refuses.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace tarvo::platform {

class Machine;

// The driver's move structure (function 0Bh). Handle 0 means conventional
// memory; its offset is then a segment:offset pair, segment in the high word.
struct ExtendedMove {
  uint32_t length = 0;
  uint16_t sourceHandle = 0;
  uint32_t sourceOffset = 0;
  uint16_t destHandle = 0;
  uint32_t destOffset = 0;
};

class Xms {
 public:
  // Error codes in BL, as the driver reports them.
  static constexpr uint8_t kNotImplemented = 0x80;
  static constexpr uint8_t kAllMemoryAllocated = 0xA0;
  static constexpr uint8_t kHandlesExhausted = 0xA1;
  static constexpr uint8_t kInvalidHandle = 0xA2;
  static constexpr uint8_t kInvalidSourceHandle = 0xA3;
  static constexpr uint8_t kInvalidSourceOffset = 0xA4;
  static constexpr uint8_t kInvalidDestHandle = 0xA5;
  static constexpr uint8_t kInvalidDestOffset = 0xA6;
  static constexpr uint8_t kInvalidLength = 0xA7;

  static constexpr unsigned kHandleCount = 32;
  // The driver entry; nothing is stored there, the far call lands in the methods.
  static constexpr FarPtr kEntryPoint{0xF000, 0xE000};
  static constexpr uint16_t kRevision = 0x0100;

  explicit Xms(Machine& machine);

  // int 2Fh AX=4300h: AL = 0x80 when a driver is installed, else 0.
  uint8_t installationCheck();
  // int 2Fh AX=4310h: ES:BX = the driver entry; null without a driver.
  FarPtr entryPoint();

  // 00h: AX = version (BCD, 0x0300 for 3.00), BX = driver revision,
  // DX = 1 when the high memory area exists. Without a driver AX = 0.
  uint16_t version(uint16_t& revision, uint16_t& hmaExists);
  // 08h: AX = the largest free block in KB, DX = all free KB (each at most
  // 0xFFFF). Nothing free: AX = DX = 0 and BL = 0xA0.
  uint16_t queryFreeMemory(uint16_t& totalKb, uint8_t& error);
  // 09h: AX = 1 and DX = the new handle, or AX = 0 and BL = 0xA0 (no free
  // block that large) or 0xA1 (every handle in use). A block of 0 KB is allowed.
  uint16_t allocate(uint16_t kb, uint16_t& handle, uint8_t& error);
  // 0Ah: AX = 1, or AX = 0 and BL = 0xA2 for a handle that is not allocated.
  uint16_t free(uint16_t handle, uint8_t& error);
  // 0Bh: AX = 1, or AX = 0 and BL = 0xA3..0xA7. The length must be even; a
  // range must lie inside its block (or below 1 MB for handle 0): an offset
  // past the end gives 0xA4/0xA6, a range running past it 0xA7. Overlapping
  // ranges are copied as if through a buffer. Conventional memory is read and
  // written byte by byte through the address space, so the 0xA000 window
  // goes through the VGA's read and write paths.
  uint16_t move(const ExtendedMove& m, uint8_t& error);

  // Host side: whether a driver is installed and the handles in use.
  bool installed() const { return totalKb_ > 0; }
  unsigned handlesInUse() const;

 private:
  struct Block {
    bool used = false;
    uint32_t startKb = 0;  // place in the extended-memory address space
    uint32_t kb = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<const Block*> usedInOrder() const;
  // The start of the first free gap of at least `kb`, or totalKb_ + 1 when none.
  uint32_t findGap(uint32_t kb) const;
  uint32_t largestGap() const;
  Block* block(uint16_t handle);
  // Resolves one side of a move: error code or 0.
  uint8_t checkRange(uint16_t handle, uint32_t offset, uint32_t length, bool source);

  Machine& machine_;
  uint32_t totalKb_;
  Block blocks_[kHandleCount];  // handle h is blocks_[h - 1]
};

}  // namespace tarvo::platform
