/*
 * Checks what the device code finds out about its PC and how it uses the text screen, timed waits
 * and clock. The detection tests build a new machine for each row of a table, run detectMachine
 * and compare the record it fills. The other tests use the fixture's machine, whose virtual time
 * moves on through pauses and waits, so exact times in microseconds can be compared.
 */
#include "device/machine.h"

#include <cstring>
#include <string>

#include "devicetest.h"
#include "platform/rtc.h"
#include "platform/systembios.h"
#include "platform/videobios.h"

namespace tarvo::device {
namespace {

using platform::AdapterKind;
using platform::CpuKind;
using platform::FpuKind;
using platform::MachineConfig;
using platform::MouseType;

// Detection on a fresh PC built from `config`.
struct Detected {
  // detectMachine takes no argument, so the scope for this device is set up before the body calls
  // it.
  explicit Detected(const MachineConfig& config)
      : machine(config, platform::Clock::makeVirtual(config.time)), device(machine), scope(device) {
    detectMachine();
  }
  // Here device.machine is the device's own record, not the simulated PC in the member named
  // machine.
  const MachineInfo& info() const { return device.machine.info; }
  // The order of these three members matters: the device is built on the machine and the scope on
  // the device, and they are destroyed in reverse.
  platform::Machine machine;
  Device device;
  DeviceScope scope;
};

TEST(DetectMachineTest, DisplayAdapter) {
  struct Case {
    AdapterKind vga;
    uint16_t adapter;
  } cases[] = {{AdapterKind::Vesa, 1}, {AdapterKind::Vga, 0}, {AdapterKind::Monochrome, 0xFFFF}, {AdapterKind::None, 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.vga));
    MachineConfig config;
    config.vga = c.vga;
    // Version and name are set for every adapter, so the rows without VESA show that detection
    // ignores them there.
    config.vesaVersion = 200;
    config.vesaOem = "ACME SuperVGA";
    Detected d(config);
    EXPECT_EQ(d.info().adapter, c.adapter);
    if (c.adapter == 1) {
      EXPECT_EQ(d.info().vesaVersion, 200);
      // The name is held as an address in the PC's memory and must be translated before the host
      // can read it.
      const auto* oem = reinterpret_cast<const char*>(d.machine.memory().hostPointer(d.info().vesaOemName));
      ASSERT_NE(oem, nullptr);
      EXPECT_STREQ(oem, "ACME SuperVGA");
    } else {
      EXPECT_EQ(d.info().vesaVersion, 0);
    }
  }
}

TEST(DetectMachineTest, DosVersionCountsSixWithOemZeroAsSeven) {
  struct Case {
    // Major version times 100 plus minor. The row with 622 shows that OEM number 0 does not change
    // every version 6.
    uint16_t version;
    uint8_t oem;
    uint16_t expected;
  } cases[] = {{600, 0xFF, 600}, {600, 0, 700}, {622, 0, 622}, {330, 0xFF, 330}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 1000 + c.oem);
    MachineConfig config;
    config.dosVersion = c.version;
    config.dosOem = c.oem;
    EXPECT_EQ(Detected(config).info().dosVersion, c.expected);
  }
}

TEST(DetectMachineTest, MemoryDrivers) {
  struct Case {
    uint32_t xmsKb;
    uint16_t xmsVersion;
    bool ems;
    uint16_t xmsPresent, emsPresent;
    // Whether a driver entry was found, which is separate from xmsPresent: version 0x0100 has an
    // entry but is too old to count as present.
    bool entryFound;
  } cases[] = {
      {16384, 0x0300, false, 1, 0, true},
      {16384, 0x0200, true, 1, 1, true},
      {16384, 0x0100, true, 0, 1, true},
      {0, 0x0300, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xmsVersion);
    MachineConfig config;
    config.xmsKb = c.xmsKb;
    config.xmsVersion = c.xmsVersion;
    config.ems = c.ems;
    Detected d(config);
    EXPECT_EQ(d.info().xmsPresent, c.xmsPresent);
    EXPECT_EQ(d.info().emsPresent, c.emsPresent);
    EXPECT_EQ(!d.device.machine.xmsEntry.isNull(), c.entryFound);
  }
}

TEST(DetectMachineTest, ProcessorAndTheCoprocessorThatSuitsIt) {
  struct Case {
    CpuKind cpu;
    FpuKind fpu;
    // The coprocessor is 1 only for a fitting pair: a 286 needs a 287, and a 386 or 486 needs a
    // 387. With the Pentium either one counts, but none still gives 0.
    uint16_t cpuClass, coprocessor;
  } cases[] = {
      {CpuKind::I86, FpuKind::None, 0, 0},      {CpuKind::I86, FpuKind::I87, 0, 1},
      {CpuKind::I286, FpuKind::None, 2, 0},     {CpuKind::I286, FpuKind::I287, 2, 1},
      {CpuKind::I286, FpuKind::I387, 2, 0},     {CpuKind::I386, FpuKind::I287, 3, 0},
      {CpuKind::I386, FpuKind::I387, 3, 1},     {CpuKind::I486, FpuKind::I387, 4, 1},
      {CpuKind::I486, FpuKind::I287, 4, 0},     {CpuKind::I486, FpuKind::None, 4, 0},
      {CpuKind::Pentium, FpuKind::I387, 5, 1},  {CpuKind::Pentium, FpuKind::I287, 5, 1},
      {CpuKind::Pentium, FpuKind::None, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cpu " << int(c.cpu) << " fpu " << int(c.fpu));
    MachineConfig config;
    config.cpu = c.cpu;
    config.fpu = c.fpu;
    Detected d(config);
    EXPECT_EQ(d.info().cpuClass, c.cpuClass);
    EXPECT_EQ(d.info().coprocessor, c.coprocessor);
    // Detection must hand the machine back with interrupts on, whichever processor it found.
    EXPECT_TRUE(d.machine.interruptsEnabled());
  }
}

TEST(DetectMachineTest, MouseDriverFacts) {
  struct Case {
    MouseType type;
    uint16_t version;
    uint8_t irq;
    // When false, function 24h gets no answer and all three facts stay 0, even though the bus
    // mouse row sets version 820 and IRQ 5.
    bool answers24h;
    uint16_t mouseVersion, mouseType, mouseIrq;
  } cases[] = {
      // The driver answers in BCD (8.20 as 08h, 20h).
      {MouseType::Ps2, 820, 12, true, 820, 4, 12},
      {MouseType::Serial, 626, 4, true, 626, 2, 4},
      {MouseType::Bus, 820, 5, false, 0, 0, 0},
      {MouseType::None, 820, 12, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    MachineConfig config;
    config.mouseType = c.type;
    config.mouseVersion = c.version;
    config.mouseIrq = c.irq;
    config.mouseAnswers24h = c.answers24h;
    Detected d(config);
    EXPECT_EQ(d.info().mouseVersion, c.mouseVersion);
    EXPECT_EQ(d.info().mouseType, c.mouseType);
    EXPECT_EQ(d.info().mouseIrq, c.mouseIrq);
  }
}

class TextScreenTest : public DeviceTest {
 protected:
  // Static because it runs to make the base class's argument, before the fixture itself exists.
  static MachineConfig withText() {
    MachineConfig c;
    // Steps of 7 modulo 222 run through 222 different codes, from 0x21 to 0xFE, before repeating.
    // Neither zero nor a space occurs, so a blank or shifted copy cannot pass for the right one.
    for (int i = 0; i < 2000; ++i) c.textScreen.push_back(uint8_t(0x21 + (i * 7) % 0xDE));
    return c;
  }
  TextScreenTest() : DeviceTest(withText()) {}
};

TEST_F(TextScreenTest, SnapshotHoldsTheCharactersOfTextPageZero) {
  captureTextScreen();
  pc().videoBios().setMode(0x12);  // what comes after cannot change the snapshot
  uint8_t copy[2000] = {};
  copyTextScreen(copy);
  EXPECT_EQ(std::memcmp(copy, machine_.config().textScreen.data(), 2000), 0);
}

class TimedWaitTest : public DeviceTest {
 protected:
  static MachineConfig refusing() {
    MachineConfig c;
    c.timedWaitRefused = true;
    return c;
  }
  using DeviceTest::DeviceTest;
};

TEST_F(TimedWaitTest, EndsOnTheBiosTickAfterTheTimeAsked) {
  const uint64_t start = machine_.now();
  startTimedWait(50000);
  // The deadline runs from the start call: the wait aims at start + 50000, not at 70000, and then
  // ends on the next tick.
  machine_.pause(20000);  // the work between start and wait counts
  waitTimedWait();
  EXPECT_EQ(machine_.now(), platform::SystemBios::nextTickAtOrAfter(start + 50000));
  const uint64_t end = machine_.now();
  waitTimedWait();  // already over
  EXPECT_EQ(machine_.now(), end);
}

class RefusedTimedWaitTest : public TimedWaitTest {
 protected:
  RefusedTimedWaitTest() : TimedWaitTest(refusing()) {}
};

// With the timed wait refused, the time is spent in a plain pause. It ends exactly at 30000, with
// no rounding up to a tick.
TEST_F(RefusedTimedWaitTest, IsWaitedOutByAPauseOfItsLength) {
  const uint64_t start = machine_.now();
  startTimedWait(30000);
  waitTimedWait();
  EXPECT_EQ(machine_.now(), start + 30000);
  // The pause must be used up by the first wait; otherwise this call would add another 30000.
  waitTimedWait();
  EXPECT_EQ(machine_.now(), start + 30000);
}

using ClockTest = DeviceTest;

TEST_F(ClockTest, CmosWaitsForTheEndOfAnUpdate) {
  // The virtual clock starts at 09:05:00.000 on a whole second.
  EXPECT_EQ(readCmos(platform::Rtc::kHours), 0x09);
  EXPECT_EQ(readCmos(platform::Rtc::kMinutes), 0x05);
  // Stops 100 microseconds before the next full second: with now at 300 into a second, the pause
  // is 999600. This needs now to be below 999900 within its second.
  machine_.pause(1000000 - 100 - machine_.now() % 1000000);  // inside the update window
  // Bit 7 of status A is set while an update is pending; peek shows it without waiting.
  ASSERT_TRUE(machine_.rtc().peek(platform::Rtc::kStatusA) & 0x80);
  // Second 1, not 0, shows that the read waited until the update was over.
  EXPECT_EQ(readCmos(platform::Rtc::kSeconds), 0x01);
  EXPECT_EQ(readCmos(platform::Rtc::kStatusB), 0x02);
}

TEST_F(ClockTest, DateAndTimeFromDos) {
  // 61 seconds take the clock from 09:05:00 to 09:06:01, so minute 6 proves that the running time
  // was read.
  machine_.pause(61 * 1000000ull);
  readDate();
  readTime();
  const DateTimeInfo& t = device_.machine.dateTime;
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 5);
  EXPECT_EQ(t.weekday, 1);  // a Monday
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 6);
}

}  // namespace
}  // namespace tarvo::device
