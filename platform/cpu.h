// What a program's processor and coprocessor detection code observes, as
// probes: each method is the effect of one instruction sequence on the
// configured processor (config.cpu) and coprocessor (config.fpu).
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Machine;

class Cpu {
 public:
  static constexpr uint16_t kControlWordAfterInit = 0x037F;

  explicit Cpu(Machine& machine);

  // PUSH value, POPF, PUSHF, POP: FLAGS as read back. Bit 1 reads 1, bits 3
  // and 5 read 0, the other defined flags as written; bits 12..15 read 1 on an
  // 8086/80186, 0 on an 80286 in real mode, and on an 80386 or later bits
  // 12..14 as written and bit 15 as 0. The probe leaves the machine's own
  // interrupt and trap flags alone, as detection code restores FLAGS after it.
  uint16_t flagsAfterWrite(uint16_t value);
  // PUSHFD-style probe on an 80386 or later: the low word as flagsAfterWrite,
  // AC (bit 18) as written on an 80486 or later, ID (bit 21) as written on a
  // Pentium, every other high bit 0. Before the 80386 there are no 32-bit
  // flags; the result is then the 16-bit one, zero-extended.
  uint32_t eflagsAfterWrite(uint32_t value);

  // FNINIT: the control word becomes 0x037F (projective infinity on an 8087
  // or 80287). Nothing happens without a coprocessor.
  void fninit();
  // FNSTCW over a memory word holding `memoryWord`: the control word, or,
  // without a coprocessor, the word unchanged (nothing answers the store).
  uint16_t fnstcw(uint16_t memoryWord);
  // FLDCW: the control word as given (reserved bits kept as written).
  void fldcw(uint16_t controlWord);
  // FDISI: sets bit 7 (interrupt mask) on an 8087; an 80287 or 80387 ignores it.
  void fdisi();
  // FLD1, FLDZ, FDIV, FLD ST, FCHS, FCOMPP: whether 1/0 compares equal to its
  // negation. An 8087 or 80287 in projective mode (control word bit 12 clear,
  // as after FNINIT) sees one unsigned infinity; an 80387 is always affine.
  // Without a coprocessor there is nothing to compare: false.
  bool infinityEqualsNegation();

 private:
  Machine& machine_;
  uint16_t controlWord_ = kControlWordAfterInit;  // as the BIOS leaves it
};

}  // namespace tarvo::platform
