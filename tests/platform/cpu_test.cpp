/*
 * Runs the processor and coprocessor detection of old DOS programs against the emulated Cpu and
 * checks that each configured kind is recognised. The detection writes flag or control words and
 * judges by the bits that read back, so the tests also pin those bits directly.
 */
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/machine.h"

namespace tarvo::platform {
namespace {

// AC can be changed from the 486 on; a changeable ID bit means that CPUID exists.
constexpr uint32_t kAc = 1u << 18, kId = 1u << 21;

// The classic detection steps, as a program runs them against the probes.
int cpuClass(Cpu& cpu) {
  // The 8086 reads the top four flag bits as ones whatever was written.
  if ((cpu.flagsAfterWrite(0x0202) & 0xF000) == 0xF000) return 0;
  // A 286 in real mode keeps bits 12 to 14 at zero, a 386 stores them.
  if ((cpu.flagsAfterWrite(0x7202) & 0x7000) == 0) return 2;
  const uint32_t original = cpu.eflagsAfterWrite(0x0202);
  // The flag is flipped and read back; the second XOR leaves only bits that really changed.
  if (!((cpu.eflagsAfterWrite(original ^ kAc) ^ original) & kAc)) return 3;
  if (!((cpu.eflagsAfterWrite(original ^ kId) ^ original) & kId)) return 4;
  return 5;
}

int fpuClass(Cpu& cpu) {
  cpu.fninit();
  // Without a coprocessor the word stays 0x005A and its high byte is 0; after fninit a real one
  // stores 0x03 there.
  uint16_t word = cpu.fnstcw(0x005A);  // high byte cleared beforehand
  if ((word >> 8) != 0x03) return 0;
  // Bit 7 is cleared first, so finding it set again shows that fdisi worked, which only the 8087
  // obeys.
  cpu.fldcw(uint16_t(word & ~0x0080));
  cpu.fdisi();
  if (cpu.fnstcw(0) & 0x0080) return 1;
  cpu.fninit();
  // After fninit the 287 treats both infinities as equal, the 387 does not.
  return cpu.infinityEqualsNegation() ? 2 : 3;
}

TEST(Cpu, DetectionFindsEveryProcessorAndCoprocessor) {
  const struct { CpuKind kind; int cls; } cpus[] = {
      {CpuKind::I86, 0}, {CpuKind::I286, 2}, {CpuKind::I386, 3}, {CpuKind::I486, 4}, {CpuKind::Pentium, 5}};
  const struct { FpuKind kind; int cls; } fpus[] = {
      {FpuKind::None, 0}, {FpuKind::I87, 1}, {FpuKind::I287, 2}, {FpuKind::I387, 3}};
  for (const auto& p : cpus) {
    for (const auto& f : fpus) {
      MachineConfig c;
      c.cpu = p.kind;
      c.fpu = f.kind;
      Machine m(c, Clock::makeVirtual(c.time));
      EXPECT_EQ(cpuClass(m.cpu()), p.cls) << int(p.kind) << "/" << int(f.kind);
      EXPECT_EQ(fpuClass(m.cpu()), f.cls) << int(p.kind) << "/" << int(f.kind);
    }
  }
}

TEST(Cpu, FlagsReadBack) {
  // Bit 1 always reads as one, bits 3 and 5 as zero. The 486 adds AC (0x40000) to the 386's value,
  // the Pentium also ID (0x200000).
  const struct { CpuKind kind; uint16_t allSet, allClear; uint32_t eflagsAllSet; } cases[] = {
      {CpuKind::I86, 0xFFD7, 0xF002, 0xFFD7},
      {CpuKind::I286, 0x0FD7, 0x0002, 0x0FD7},
      {CpuKind::I386, 0x7FD7, 0x0002, 0x7FD7},
      {CpuKind::I486, 0x7FD7, 0x0002, 0x47FD7},
      {CpuKind::Pentium, 0x7FD7, 0x0002, 0x247FD7},
  };
  for (const auto& k : cases) {
    MachineConfig c;
    c.cpu = k.kind;
    Machine m(c, Clock::makeVirtual(c.time));
    EXPECT_EQ(m.cpu().flagsAfterWrite(0xFFFF), k.allSet) << int(k.kind);
    EXPECT_EQ(m.cpu().flagsAfterWrite(0x0000), k.allClear) << int(k.kind);
    EXPECT_EQ(m.cpu().eflagsAfterWrite(0xFFFFFFFF), k.eflagsAllSet) << int(k.kind);
  }
}

TEST(Cpu, CoprocessorControlWord) {
  MachineConfig c;
  c.fpu = FpuKind::None;
  Machine none(c, Clock::makeVirtual(c.time));
  none.cpu().fninit();
  EXPECT_EQ(none.cpu().fnstcw(0x1234), 0x1234);  // nothing answers the store

  c.fpu = FpuKind::I287;
  Machine i287(c, Clock::makeVirtual(c.time));
  // 0x1200 has bit 12 set, the infinity control.
  i287.cpu().fldcw(0x1200);
  EXPECT_EQ(i287.cpu().fnstcw(0), 0x1200);
  EXPECT_FALSE(i287.cpu().infinityEqualsNegation());  // affine mode was chosen
  i287.cpu().fninit();
  EXPECT_EQ(i287.cpu().fnstcw(0), Cpu::kControlWordAfterInit);
  EXPECT_TRUE(i287.cpu().infinityEqualsNegation());

  c.fpu = FpuKind::I387;
  Machine i387(c, Clock::makeVirtual(c.time));
  // Bit 12 is clear here, which on a 287 would make the infinities equal.
  i387.cpu().fldcw(0x0300);
  EXPECT_FALSE(i387.cpu().infinityEqualsNegation());  // always affine
}

}  // namespace
}  // namespace tarvo::platform
