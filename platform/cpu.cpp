/*
 * Answers processor and coprocessor probes from the machine's configuration. Each probe calls the
 * machine's service() once before it answers, eflagsAfterWrite() by way of flagsAfterWrite(). The
 * control word is the only state kept from one probe to the next, and it changes only when a
 * coprocessor is configured.
 */
#include "platform/cpu.h"

#include "platform/machine.h"

namespace tarvo::platform {

namespace {
// CF, PF, AF, ZF, SF, TF, IF, DF, OF.
constexpr uint16_t kDefinedFlags = 0x0FD5;
constexpr uint16_t kAlwaysSet = 0x0002;
constexpr uint32_t kAlignmentCheck = 1u << 18;
constexpr uint32_t kIdFlag = 1u << 21;
constexpr uint16_t kInterruptMask = 0x0080;
constexpr uint16_t kAffineInfinity = 0x1000;
}  // namespace

Cpu::Cpu(Machine& machine) : machine_(machine) {}

uint16_t Cpu::flagsAfterWrite(uint16_t value) {
  machine_.service();
  uint16_t flags = uint16_t((value & kDefinedFlags) | kAlwaysSet);
  switch (machine_.config().cpu) {
    // Writing 0x0000 reads back as 0xF002 here, while writing 0xF000 gives 0x0002 on an 80286 and
    // 0x7002 on later processors.
    case CpuKind::I86: return uint16_t(flags | 0xF000);
    case CpuKind::I286: return flags;
    default: return uint16_t(flags | (value & 0x7000));
  }
}

uint32_t Cpu::eflagsAfterWrite(uint32_t value) {
  const CpuKind cpu = machine_.config().cpu;
  uint32_t flags = flagsAfterWrite(uint16_t(value));
  // These comparisons rely on CpuKind being listed from oldest to newest.
  if (cpu >= CpuKind::I486) flags |= value & kAlignmentCheck;
  if (cpu >= CpuKind::Pentium) flags |= value & kIdFlag;
  return flags;
}

void Cpu::fninit() {
  machine_.service();
  if (machine_.config().fpu != FpuKind::None) controlWord_ = kControlWordAfterInit;
}

uint16_t Cpu::fnstcw(uint16_t memoryWord) {
  machine_.service();
  return machine_.config().fpu == FpuKind::None ? memoryWord : controlWord_;
}

void Cpu::fldcw(uint16_t controlWord) {
  machine_.service();
  if (machine_.config().fpu != FpuKind::None) controlWord_ = controlWord;
}

void Cpu::fdisi() {
  machine_.service();
  if (machine_.config().fpu == FpuKind::I87) controlWord_ |= kInterruptMask;
}

bool Cpu::infinityEqualsNegation() {
  machine_.service();
  const FpuKind fpu = machine_.config().fpu;
  if (fpu != FpuKind::I87 && fpu != FpuKind::I287) return false;
  // After fninit() the word is 0x037F, bit 12 is clear, and the result is true.
  return !(controlWord_ & kAffineInfinity);
}

}  // namespace tarvo::platform
