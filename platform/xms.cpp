/*
 * Manages extended memory as up to kHandleCount blocks, each with a place in a notional address
 * space and its own host buffer. The places only decide whether a request fits, so fragmentation
 * behaves as in one linear memory, while the data is reached through the handle. Free space is not
 * stored but worked out from the used blocks on each call. Driver functions return 1 or a value on
 * success, and 0 with an error code on failure.
 */
#include "platform/xms.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace tarvo::platform {

namespace {
constexpr uint16_t kNoDriverVersion = 0;

uint16_t cap16(uint32_t v) { return uint16_t(std::min<uint32_t>(v, 0xFFFF)); }

// Handle 0: the offset is segment:offset, segment in the high word.
uint32_t conventionalLinear(uint32_t offset) {
  // Segment times 16 plus offset: 0x12340010 gives 0x12340 + 0x10 = 0x12350.
  return ((offset >> 16) << 4) + (offset & 0xFFFF);
}
}  // namespace

Xms::Xms(Machine& machine) : machine_(machine), totalKb_(machine.config().xmsKb) {}

uint8_t Xms::installationCheck() {
  machine_.service();
  return installed() ? 0x80 : 0x00;
}

FarPtr Xms::entryPoint() {
  machine_.service();
  return installed() ? kEntryPoint : FarPtr{};
}

uint16_t Xms::version(uint16_t& revision, uint16_t& hmaExists) {
  machine_.service();
  if (!installed()) {
    revision = 0;
    hmaExists = 0;
    return kNoDriverVersion;
  }
  revision = kRevision;
  hmaExists = 1;
  return machine_.config().xmsVersion;
}

uint16_t Xms::queryFreeMemory(uint16_t& totalKb, uint8_t& error) {
  machine_.service();
  if (!installed()) {
    totalKb = 0;
    error = kNotImplemented;
    return 0;
  }
  uint32_t used = 0;
  for (const Block& b : blocks_)
    if (b.used) used += b.kb;
  uint32_t freeKb = totalKb_ - used;
  totalKb = cap16(freeKb);
  if (freeKb == 0) {
    error = kAllMemoryAllocated;
    return 0;
  }
  // The total may be split over several gaps, so the largest block returned can be smaller than
  // it.
  error = 0;
  return cap16(largestGap());
}

uint16_t Xms::allocate(uint16_t kb, uint16_t& handle, uint8_t& error) {
  machine_.service();
  if (!installed()) {
    error = kNotImplemented;
    return 0;
  }
  // The slot is looked for before the space, so with both exhausted the caller is told about
  // handles.
  Block* slot = nullptr;
  for (Block& b : blocks_) {
    if (!b.used) {
      slot = &b;
      break;
    }
  }
  if (!slot) {
    error = kHandlesExhausted;
    return 0;
  }
  uint32_t start = findGap(kb);
  // findGap() answers totalKb_ + 1 when nothing fits, the only result above totalKb_.
  if (start > totalKb_) {
    error = kAllMemoryAllocated;
    return 0;
  }
  slot->used = true;
  slot->startKb = start;
  slot->kb = kb;
  slot->bytes.assign(size_t(kb) * 1024, 0);
  // Handles start at 1 because 0 stands for conventional memory in a move.
  handle = uint16_t(slot - blocks_ + 1);
  error = 0;
  return 1;
}

uint16_t Xms::free(uint16_t handle, uint8_t& error) {
  machine_.service();
  if (!installed()) {
    error = kNotImplemented;
    return 0;
  }
  Block* b = block(handle);
  if (!b) {
    error = kInvalidHandle;
    return 0;
  }
  *b = Block{};
  error = 0;
  return 1;
}

uint16_t Xms::move(const ExtendedMove& m, uint8_t& error) {
  machine_.service();
  if (!installed()) {
    error = kNotImplemented;
    return 0;
  }
  if (m.length & 1) {
    error = kInvalidLength;
    return 0;
  }
  // Both sides are checked before a byte is copied, so a refused move changes nothing. Success
  // leaves error at 0.
  error = checkRange(m.sourceHandle, m.sourceOffset, m.length, true);
  if (!error) error = checkRange(m.destHandle, m.destOffset, m.length, false);
  if (error) return 0;

  std::vector<uint8_t> buffer(m.length);
  if (m.sourceHandle == 0) {
    uint32_t from = conventionalLinear(m.sourceOffset);
    Memory& memory = machine_.memory();
    for (uint32_t i = 0; i < m.length; ++i) buffer[i] = memory.read8(from + i);
  } else if (m.length) {
    // checkRange() has already proved the handle valid, so block() can't return null here.
    std::memcpy(buffer.data(), block(m.sourceHandle)->bytes.data() + m.sourceOffset, m.length);
  }
  if (m.destHandle == 0) {
    uint32_t to = conventionalLinear(m.destOffset);
    Memory& memory = machine_.memory();
    for (uint32_t i = 0; i < m.length; ++i) memory.write8(to + i, buffer[i]);
  } else if (m.length) {
    std::memcpy(block(m.destHandle)->bytes.data() + m.destOffset, buffer.data(), m.length);
  }
  return 1;
}

unsigned Xms::handlesInUse() const {
  return unsigned(std::count_if(std::begin(blocks_), std::end(blocks_),
                                [](const Block& b) { return b.used; }));
}

uint8_t Xms::checkRange(uint16_t handle, uint32_t offset, uint32_t length, bool source) {
  const uint8_t badHandle = source ? kInvalidSourceHandle : kInvalidDestHandle;
  const uint8_t badOffset = source ? kInvalidSourceOffset : kInvalidDestOffset;
  // 64-bit sums keep a huge length from wrapping past the check. In a 1 KB block, offset 1024 with
  // length 0 passes, length 2 is an invalid length, and offset 1025 is a bad offset.
  uint64_t start, size;
  if (handle == 0) {
    start = conventionalLinear(offset);
    size = Memory::kSize;
  } else {
    Block* b = block(handle);
    if (!b) return badHandle;
    start = offset;
    size = b->bytes.size();
  }
  if (start > size) return badOffset;
  if (start + length > size) return kInvalidLength;
  return 0;
}

Xms::Block* Xms::block(uint16_t handle) {
  // Zero must be ruled out before handle - 1 is used as an index.
  if (handle == 0 || handle > kHandleCount || !blocks_[handle - 1].used) return nullptr;
  return &blocks_[handle - 1];
}

std::vector<const Xms::Block*> Xms::usedInOrder() const {
  std::vector<const Block*> used;
  for (const Block& b : blocks_)
    if (b.used) used.push_back(&b);
  std::sort(used.begin(), used.end(),
            [](const Block* a, const Block* b) { return a->startKb < b->startKb; });
  return used;
}

// With blocks at 0..100 and 150..200 of 300 KB, a request for 50 gets 100, one for 80 gets 200,
// and one for 120 gets 301, meaning none.
uint32_t Xms::findGap(uint32_t kb) const {
  // First fit over the blocks in address order; 0-KB blocks take no room.
  uint32_t at = 0;
  for (const Block* b : usedInOrder()) {
    // A 0-KB block can share its start with a larger one and sort after it, leaving startKb below
    // `at`. The first test keeps the unsigned subtraction from wrapping then.
    if (b->startKb >= at && b->startKb - at >= kb) return at;
    at = std::max(at, b->startKb + b->kb);
  }
  return totalKb_ - at >= kb ? at : totalKb_ + 1;
}

uint32_t Xms::largestGap() const {
  uint32_t at = 0, largest = 0;
  for (const Block* b : usedInOrder()) {
    if (b->startKb > at) largest = std::max(largest, b->startKb - at);
    at = std::max(at, b->startKb + b->kb);
  }
  // The space after the last block counts as a gap too.
  return std::max(largest, totalKb_ - at);
}

}  // namespace tarvo::platform
