/*
 * Hands out and takes back paragraph ranges by splitting and merging entries in one
 * address-ordered list. Allocation picks a free entry by the current strategy and cuts it in two
 * unless it fits exactly; freeing joins the entry with free neighbours. Both rely on list
 * neighbours being adjacent in memory, so new entries go in right after the one they were cut
 * from.
 */
#include "platform/dosmemory.h"

#include <algorithm>

#include "platform/vgaports.h"

namespace tarvo::platform {

namespace {
using vga::kVideoSegment;
constexpr std::size_t kNone = std::size_t(-1);
}  // namespace

DosMemory::DosMemory(uint16_t firstSegment, uint32_t paragraphs) {
  // A rejected start leaves the list empty, so every allocation fails with largest 0.
  if (firstSegment == 0 || firstSegment >= kVideoSegment) return;
  paragraphs = std::min<uint32_t>(paragraphs, kVideoSegment - firstSegment);
  if (paragraphs > 0)
    blocks_.push_back(Block{uint16_t(firstSegment - 1), uint16_t(paragraphs), false});
}

uint16_t DosMemory::largestFree() const {
  uint16_t largest = 0;
  for (const Block& b : blocks_)
    if (!b.used) largest = std::max(largest, b.paragraphs);
  return largest;
}

std::size_t DosMemory::chooseFree(uint16_t paragraphs) const {
  std::size_t chosen = kNone;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const Block& b = blocks_[i];
    if (b.used || b.paragraphs < paragraphs) continue;
    switch (strategy_) {
      case kFirstFit:
        return i;
      case kBestFit:
        // The strict comparison keeps the lowest of equally small blocks.
        if (chosen == kNone || b.paragraphs < blocks_[chosen].paragraphs) chosen = i;
        break;
      default:  // last fit: the highest block that fits
        chosen = i;
        break;
    }
  }
  return chosen;
}

uint16_t DosMemory::allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  std::size_t i = chooseFree(paragraphs);
  if (i == kNone) {
    largest = largestFree();
    return kInsufficientMemory;
  }
  // Inserting into the vector can move its storage, so this reference must not be used after
  // either insert.
  Block& free = blocks_[i];
  const uint16_t rest = uint16_t(free.paragraphs - paragraphs);
  if (rest == 0) {
    free.used = true;
    segment = uint16_t(free.control + 1);
  } else if (strategy_ == kLastFit) {
    // The block is cut from the top of the hole; the hole keeps its control block.
    Block taken{uint16_t(free.control + rest), paragraphs, true};
    // With control 0x1000, 100 paragraphs and a request for 40, rest is 60: the new control lands
    // at 0x103C and the hole keeps 59.
    free.paragraphs = uint16_t(rest - 1);
    segment = uint16_t(taken.control + 1);
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(i) + 1, taken);
  } else {
    Block remainder{uint16_t(free.control + 1 + paragraphs), uint16_t(rest - 1), false};
    free.paragraphs = paragraphs;
    free.used = true;
    segment = uint16_t(free.control + 1);
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(i) + 1, remainder);
  }
  largest = largestFree();
  return 0;
}

uint16_t DosMemory::freeMemory(uint16_t segment) {
  auto it = std::find_if(blocks_.begin(), blocks_.end(), [segment](const Block& b) {
    return b.used && uint16_t(b.control + 1) == segment;
  });
  if (it == blocks_.end()) return kInvalidBlock;
  it->used = false;
  auto next = it + 1;
  // The following block is merged first, while the iterator is still valid; the extra 1 reclaims
  // its control paragraph.
  if (next != blocks_.end() && !next->used) {
    it->paragraphs = uint16_t(it->paragraphs + 1 + next->paragraphs);
    blocks_.erase(next);
  }
  if (it != blocks_.begin() && !(it - 1)->used) {
    auto prev = it - 1;
    prev->paragraphs = uint16_t(prev->paragraphs + 1 + it->paragraphs);
    blocks_.erase(it);
  }
  return 0;
}

uint16_t DosMemory::setAllocationStrategy(uint16_t strategy) {
  if (strategy > kLastFit) return kInvalidFunction;
  strategy_ = strategy;
  return 0;
}

}  // namespace tarvo::platform
