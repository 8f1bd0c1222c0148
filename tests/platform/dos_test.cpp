/*
 * Runs the DOS services a Machine offers through dos(): console output, clock, version, interrupt
 * vectors, memory blocks and program exit. The tests put each Machine on a virtual clock, so dates
 * and times don't depend on the host. The services return 0 or an error code and hand results back
 * through reference arguments. A requested exit is not carried out at once: it stays pending in
 * the Machine until a service call throws it as ProgramExit, unless an ExitHold is alive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "common/tempdir.h"

namespace tarvo::platform {
namespace {

// The size is in KB, while the DOS calls count paragraphs of 16 bytes: 4 KB are 4 * 64 = 256
// paragraphs.
MachineConfig withMemory(uint32_t kb) {
  MachineConfig config;
  config.dosMemoryKb = kb;
  return config;
}

TEST(Dos, ConsoleOutputReachesTheHostAsUtf8) {
  Machine m(MachineConfig{}, Clock::makeVirtual({}));
  std::string out;
  m.setStdoutSink([&](std::string_view s) { out += s; });
  m.dos().writeStdout("Tastendruck f\x81r Programmabbruch!");
  uint16_t moved = 0;
  // 0xE1 is the sharp s of code page 437. The count is in DOS bytes, so it is 3 although the sink
  // receives four bytes of UTF-8.
  ASSERT_EQ(m.dos().writeFile(1, "\xE1\r\n", 3, moved), 0);
  EXPECT_EQ(moved, 3);
  // Handle 2, standard error, ends up in the same sink as handle 1.
  ASSERT_EQ(m.dos().writeFile(2, "x", 1, moved), 0);
  EXPECT_EQ(out, "Tastendruck für Programmabbruch!ß\r\nx");
  // ...and, as DOS writes it, onto the text page at the cursor.
  uint8_t* page = m.memory().hostPointer(FarPtr{Memory::kTextSegment, 0});
  // A cell is two bytes, the character and then its colour, so column n starts at 2 * n. The page
  // keeps the code page byte: the 0x81 after the 13 characters of "Tastendruck f" is not
  // converted.
  EXPECT_EQ(page[0], 'T');
  EXPECT_EQ(page[2 * 13], 0x81);
  EXPECT_EQ(page[2 * 31], '!');
  EXPECT_EQ(page[2 * 32], 0xE1);
  EXPECT_EQ(page[2 * 80], 'x');  // CR LF moved to the next line

  // The printer takes its bytes without showing them; the console gives no input.
  out.clear();
  ASSERT_EQ(m.dos().writeFile(4, "paper", 5, moved), 0);
  EXPECT_EQ(moved, 5);
  char c;
  // Reading the console succeeds with nothing moved, which a DOS program takes as end of file and
  // not as an error.
  ASSERT_EQ(m.dos().readFile(0, &c, 1, moved), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(out, "");

  // A closed standard handle is closed.
  ASSERT_EQ(m.dos().closeFile(1), 0);
  EXPECT_EQ(m.dos().writeFile(1, "lost", 4, moved), DosFiles::kInvalidHandle);
  EXPECT_EQ(out, "");
}

TEST(Dos, DateAndTimeFollowTheClock) {
  // The fourth number is the weekday counted from Sunday as 0, so 3 is Wednesday.
  Machine m(MachineConfig{}, Clock::makeVirtual({2025, 12, 31, 3, 23, 59, 30, 0}));
  uint16_t year;
  uint8_t month, day, weekday, hour, minute, second, hundredths;
  m.dos().getTime(hour, minute, second, hundredths);
  EXPECT_EQ(hour, 23);
  EXPECT_EQ(minute, 59);
  EXPECT_EQ(second, 30);
  EXPECT_EQ(hundredths, 0);
  // The pause is in microseconds: 31.47 s after 23:59:30.00 is 00:00:01.47, which carries into the
  // day, the month and the year at once.
  m.pause(31'470'000);
  m.dos().getTime(hour, minute, second, hundredths);
  EXPECT_EQ(hour, 0);
  EXPECT_EQ(minute, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(hundredths, 47);
  m.dos().getDate(year, month, day, weekday);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(weekday, 4);  // Thursday
}

TEST(Dos, VersionComesFromTheSettings) {
  // The setting holds major * 100 + minor, so 622 splits into 6 and 22, and 330 into 3 and 30, not
  // 3 and 3.
  struct Case { uint16_t version; uint8_t oem, major, minor; } cases[] = {
      {622, 255, 6, 22}, {600, 0, 6, 0}, {330, 1, 3, 30}};
  for (const Case& c : cases) {
    MachineConfig config;
    config.dosVersion = c.version;
    config.dosOem = c.oem;
    Machine m(config, Clock::makeVirtual({}));
    uint8_t major = 0, minor = 0, oem = 0;
    m.dos().getVersion(major, minor, oem);
    EXPECT_EQ(major, c.major) << c.version;
    EXPECT_EQ(minor, c.minor) << c.version;
    EXPECT_EQ(oem, c.oem) << c.version;
  }
}

// The vector stores the context pointer beside the function and passes it back on each call, so it
// must outlive the vector's use.
void countCall(Machine&, void* context) { ++*static_cast<int*>(context); }

TEST(Dos, VectorsAndExit) {
  Machine m(MachineConfig{}, Clock::makeVirtual({}));
  int calls = 0;
  InterruptVector hook{FarPtr{0x2000, 0x0010}, countCall, &calls};
  // The old vector is read before the new one is set, since it is needed to put things back.
  InterruptVector saved = m.dos().getVector(9);
  m.dos().setVector(9, hook);
  EXPECT_EQ(m.vector(9), hook);
  EXPECT_EQ(m.dos().getVector(9), hook);
  // Calling the fetched vector runs its host function with the context given in hook.
  m.dos().getVector(9)(m);
  EXPECT_EQ(calls, 1);
  m.dos().setVector(9, saved);
  EXPECT_EQ(m.vector(9), saved);

  try {
    m.dos().exit(3);
    // Reached if exit comes back to its caller instead of throwing.
    FAIL() << "exit returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 3);
  }
}

TEST(Dos, MemoryBlocksLieInTheMachinesMemory) {
  Machine m(withMemory(4), Clock::makeVirtual({}));
  uint16_t segment = 0, largest = 0;
  ASSERT_EQ(m.dos().allocateMemory(16, segment, largest), 0);
  EXPECT_EQ(segment, Memory::kDosPoolSegment);
  uint8_t* block = m.memory().hostPointer(FarPtr{segment, 0});
  ASSERT_NE(block, nullptr);
  // 16 paragraphs are 256 bytes, so this is the block's last byte. It is written through the host
  // pointer and read back by far address to show that both reach the same memory.
  block[255] = 0x5A;
  EXPECT_EQ(m.memory().read8(FarPtr{segment, 255}), 0x5A);

  EXPECT_EQ(m.dos().allocateMemory(300, segment, largest), DosMemory::kInsufficientMemory);
  // Of the 256 paragraphs, 16 are taken and one more is lost to bookkeeping, which leaves 239.
  EXPECT_EQ(largest, 4 * 64 - 16 - 1);
  EXPECT_EQ(m.dos().freeMemory(0x1234), DosMemory::kInvalidBlock);

  EXPECT_EQ(m.dos().allocationStrategy(), 0);
  ASSERT_EQ(m.dos().setAllocationStrategy(1), 0);
  EXPECT_EQ(m.dos().allocationStrategy(), 1);

  // A setting far beyond real-mode memory is capped: the pool ends at segment 0xA000, where video
  // memory begins.
  Machine big(withMemory(100000), Clock::makeVirtual({}));
  EXPECT_EQ(big.dos().allocateMemory(0xFFFF, segment, largest), DosMemory::kInsufficientMemory);
  EXPECT_EQ(largest, 0xA000 - Memory::kDosPoolSegment);
}

TEST(Dos, EveryServiceDeliversPendingEvents) {
  uint16_t u16;
  uint8_t u8;
  uint32_t u32;
  char buf[4];
  // The calls need not succeed. Their results are ignored, because the pending exit has to come
  // out whatever the arguments are.
  const std::vector<std::function<void(Dos&)>> calls = {
      [&](Dos& d) { d.createFile("A.TXT", 0, u16); },
      [&](Dos& d) { d.openFile("A.TXT", 0, u16); },
      [&](Dos& d) { d.closeFile(5); },
      [&](Dos& d) { d.readFile(5, buf, 1, u16); },
      [&](Dos& d) { d.writeFile(1, buf, 0, u16); },
      [&](Dos& d) { d.seek(5, 0, 0, u32); },
      [&](Dos& d) { d.getAttributes("A.TXT", u16); },
      [&](Dos& d) { d.setAttributes("A.TXT", 0); },
      [&](Dos& d) { d.deleteFile("A.TXT"); },
      [&](Dos& d) { d.renameFile("A.TXT", "B.TXT"); },
      [&](Dos& d) { d.writeStdout(""); },
      [&](Dos& d) { d.allocateMemory(1, u16, u16); },
      [&](Dos& d) { d.freeMemory(0x1000); },
      [&](Dos& d) { d.allocationStrategy(); },
      [&](Dos& d) { d.setAllocationStrategy(0); },
      [&](Dos& d) { d.getDate(u16, u8, u8, u8); },
      [&](Dos& d) { d.getTime(u8, u8, u8, u8); },
      [&](Dos& d) { d.getVersion(u8, u8, u8); },
      [&](Dos& d) { d.getVector(9); },
      [&](Dos& d) { d.setVector(0x60, InterruptVector{}); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    Machine m(MachineConfig{}, Clock::makeVirtual({}));
    // With no such directory, a file call that missed the exit could not touch files of the host.
    m.dos().setWorkingDirectory("/nonexistent-tarvo-dir");
    m.requestExit(42);
    // Stays -1 if the service returns without throwing, which then fails the check below.
    int code = -1;
    try {
      calls[i](m.dos());
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 42) << "call " << i;
  }
}

// A save of several files holds a requested exit off until it is done.
TEST(DosExit, ARequestedExitWaitsForTheLastHold) {
  Machine m(MachineConfig{}, Clock::makeVirtual({}));
  tarvo::test::TempDir dir{"tarvo-hold"};
  m.dos().setWorkingDirectory(dir.path().string());
  uint16_t handle = 0;
  int code = -1;
  try {
    {
      Machine::ExitHold outer(m);
      m.requestExit(7);
      {
        // Holds nest: when inner ends, outer still keeps the exit back, so the close after it goes
        // through.
        Machine::ExitHold inner(m);
        EXPECT_EQ(m.dos().createFile("A.TXT", 0, handle), 0);
      }
      EXPECT_EQ(m.dos().closeFile(handle), 0);
    }
    // No hold is left by now, so the pending exit comes out before B.TXT can be created.
    m.dos().createFile("B.TXT", 0, handle);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "A.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "B.TXT"));
}

}  // namespace
}  // namespace tarvo::platform
