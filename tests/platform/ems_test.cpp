#include <gtest/gtest.h>

#include "platform/ems.h"
#include "platform/machine.h"

namespace tarvo::platform {
namespace {

TEST(Ems, DriverSetsVector67AndAnswersStatus) {
  MachineConfig c;
  c.ems = true;
  Machine m(c, Clock::makeVirtual(c.time));
  InterruptVector v = m.vector(0x67);
  EXPECT_NE(v.address.segment, 0);
  EXPECT_TRUE(bool(v));
  v(m);  // entering the driver through its vector is harmless
  EXPECT_EQ(m.ems().getStatus(), 0);
  // The device name other detection code looks for, at offset 0x0A of the segment.
  std::string name;
  for (uint16_t i = 0; i < 8; ++i)
    name += char(m.memory().read8(FarPtr{v.address.segment, uint16_t(0x0A + i)}));
  EXPECT_EQ(name, "EMMXXXX0");
}

TEST(Ems, WithoutDriverVector67StaysNull) {
  MachineConfig c;
  c.ems = false;
  Machine m(c, Clock::makeVirtual(c.time));
  EXPECT_EQ(m.vector(0x67).address.segment, 0);
  EXPECT_FALSE(bool(m.vector(0x67)));
  EXPECT_NE(m.ems().getStatus(), 0);
}

}  // namespace
}  // namespace tarvo::platform
