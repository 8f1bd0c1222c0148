// DOS memory blocks (int 21h 48h, 49h, 58h) over a pool of conventional memory.
//
// The pool is a chain of blocks as DOS keeps it: each block is preceded by a
// one-paragraph control block, so splitting a free block costs a paragraph and
// freeing neighbours gets it back. The chain is kept here rather than in the
// PC's memory, so a program that writes past its block cannot break it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo::platform {

class DosMemory {
 public:
  // DOS error codes of these services.
  static constexpr uint16_t kInvalidFunction = 1;
  static constexpr uint16_t kInsufficientMemory = 8;
  static constexpr uint16_t kInvalidBlock = 9;
  enum Strategy : uint16_t { kFirstFit = 0, kBestFit = 1, kLastFit = 2 };

  // A pool of `paragraphs` whose first block starts at `firstSegment`; the pool
  // never reaches the 0xA000 segment, whatever is asked.
  DosMemory(uint16_t firstSegment, uint32_t paragraphs);

  // 48h: on success `segment` is the new block and `largest` the largest block
  // still free; when nothing fits, result 8 and `largest` the largest free block.
  uint16_t allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
  // 49h: 9 when `segment` is not an allocated block.
  uint16_t freeMemory(uint16_t segment);
  // 5801h: 1 for a strategy other than first, best or last fit.
  uint16_t setAllocationStrategy(uint16_t strategy);
  // 5800h.
  uint16_t allocationStrategy() const { return strategy_; }

  uint16_t largestFree() const;

 private:
  struct Block {
    uint16_t control;     // segment of the control paragraph; the data follows it
    uint16_t paragraphs;  // size of the data
    bool used;
  };
  std::size_t chooseFree(uint16_t paragraphs) const;

  std::vector<Block> blocks_;  // in address order, covering the whole pool
  uint16_t strategy_ = kFirstFit;
};

}  // namespace tarvo::platform
