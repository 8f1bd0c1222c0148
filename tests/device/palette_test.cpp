/*
 * Checks the palette effects by watching the emulated DAC while they run, and the transfers
 * between DAC, palette buffer, attribute colours and files. The effects block until they are done,
 * so sampling is scheduled on the machine's timers beforehand and happens as the effect lets
 * virtual time pass. PaletteTest fills the buffer with a known pattern, which the fades must leave
 * unchanged because restorePalette and later fades start from it. PaletteFileTest adds a temporary
 * working directory for the slot functions.
 */
#include "device/palette.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/display.h"
#include "device/fileslots.h"
#include "device/mouse.h"
#include "common/tempdir.h"
#include "devicetest.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/mousedriver.h"
#include "platform/vga.h"

namespace tarvo::device {
namespace {

using Values = std::array<uint8_t, 768>;

class PaletteTest : public DeviceTest {
 protected:
  void SetUp() override {
    enterGraphicsMode();
    // The pattern needs odd values as well as even ones, since a fade in steps of two reaches 63
    // by clamping, not by an exact step.
    for (size_t i = 0; i < pattern_.size(); ++i) pattern_[i] = uint8_t(i % 64);  // 0..63, odd and even
    device_.palette.paletteBuffer = pattern_;
  }

  // Flattens the DAC into the layout of the palette buffer, red, green and blue per entry, so that
  // the two can be compared directly.
  Values dac() {
    Values v{};
    for (int e = 0; e < 256; ++e) {
      const auto& entry = machine_.vga().dac().entry(uint8_t(e));
      v[3 * e] = entry.red, v[3 * e + 1] = entry.green, v[3 * e + 2] = entry.blue;
    }
    return v;
  }

  // The DAC 1 ms into each of the next `frames` frames.
  std::vector<Values>& sampleFrames(int frames) {
    // A first estimate from 60 frames a second; the loop below then moves on to the first frame
    // that starts after the present moment.
    uint64_t frame = machine_.now() * 60 / 1'000'000;
    while (platform::Vga::frameStart(frame) <= machine_.now()) ++frame;
    // Ties sample indices to frame numbers: sample i belongs to frame firstFrame_ + i, which
    // frameStart() relies on.
    firstFrame_ = frame;
    for (int i = 0; i < frames; ++i)
      machine_.scheduleTimer(platform::Vga::frameStart(frame + i) + 1000, [this] { samples_.push_back(dac()); });
    // Returns the vector itself, still empty, and the timers fill it during the effect. A copy
    // taken here would stay empty.
    return samples_;
  }

  // When the frame of sample `i` started.
  uint64_t frameStart(size_t i) const { return platform::Vga::frameStart(firstFrame_ + i); }

  Values pattern_{};
  uint64_t firstFrame_ = 0;
  std::vector<Values> samples_;
};

// At step k each value is min(2k, target), so small values arrive early and then wait: a target of
// 10 is reached at step 5, 63 not before step 32.
TEST_F(PaletteTest, FadeInRisesTwoAStepAndEndsOnThePaletteInStep32) {
  auto& frames = sampleFrames(40);
  fadeIn();
  frames.push_back(dac());  // the last step is written as the effect returns

  const auto black = std::find(frames.begin(), frames.end(), Values{});
  ASSERT_NE(black, frames.end()) << "the fade starts from black";
  // The first black sample counts as step 0; what was sampled before it depends on where in a
  // frame the effect began.
  const size_t start = size_t(black - frames.begin());
  ASSERT_GT(frames.size(), start + 32);
  for (int step = 1; step <= 32; ++step) {
    Values expected{};
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(std::min<int>(2 * step, pattern_[i]));
    EXPECT_EQ(frames[start + step], expected) << "step " << step;
  }
  // The effect returns right at the start of this frame, 1 ms before its timer sample would be
  // due. That is why the sample pushed by hand lands at index start + 32.
  EXPECT_EQ(machine_.now(), frameStart(start + 32)) << "one step a frame, 32 steps";
  // Byte 63 has the target 63: step 31 gives 2 * 31 = 62, and step 32 is held at 63 instead of 64.
  EXPECT_EQ(frames[start + 31][63], 62);
  EXPECT_EQ(frames[start + 32][63], 63);
  EXPECT_EQ(dac(), pattern_);
  EXPECT_EQ(device_.palette.paletteBuffer, pattern_);
}

TEST_F(PaletteTest, FadeOutFallsTwoAStepToBlackAndKeepsThePalette) {
  // The DAC must show the pattern first, because the fade's beginning is found as the first sample
  // that differs from it.
  restorePalette();
  ASSERT_EQ(dac(), pattern_);
  auto& frames = sampleFrames(40);
  fadeOut();
  frames.push_back(dac());

  const auto first = std::find_if(frames.begin(), frames.end(), [&](const Values& v) { return v != pattern_; });
  ASSERT_NE(first, frames.end());
  // One back from the first changed sample, so that start is the last frame with the full palette
  // and start + 1 is step 1.
  const size_t start = size_t(first - frames.begin()) - 1;
  ASSERT_GT(frames.size(), start + 32);
  for (int step = 1; step <= 32; ++step) {
    Values expected{};
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(std::max<int>(pattern_[i] - 2 * step, 0));
    EXPECT_EQ(frames[start + step], expected) << "step " << step;
  }
  EXPECT_EQ(machine_.now(), frameStart(start + 32)) << "one step a frame, 32 steps";
  // 63 - 2 * 31 = 1, so the brightest values need the 32nd step, where 63 - 64 is held at 0.
  EXPECT_EQ(frames[start + 31][63], 1);
  EXPECT_EQ(dac(), Values{});
  EXPECT_EQ(device_.palette.paletteBuffer, pattern_);
  restorePalette();
  EXPECT_EQ(dac(), pattern_);
}

TEST_F(PaletteTest, BlackOutAndRestorePaletteAreAtOnce) {
  restorePalette();
  EXPECT_EQ(dac(), pattern_);
  blackOut();
  EXPECT_EQ(dac(), Values{});
  EXPECT_EQ(device_.palette.paletteBuffer, pattern_);
  restorePalette();
  EXPECT_EQ(dac(), pattern_);
}

TEST_F(PaletteTest, StretchFadeOutConcealsFirstThenStretchesRowsAndRestoresScanLines) {
  // Index and data port of the CRTC; register 9 keeps the scan lines per row, less one, in its low
  // five bits and line compare bit 9 in bit 6.
  machine_.out(0x3D4, 0x09);
  machine_.out(0x3D5, 0x43);  // line compare bit 9 and four scan lines a row
  revealHiddenPanel();
  struct Sample {
    uint8_t scanLines;
    uint16_t start, lineCompare;
  };
  std::vector<Sample> samples;
  // A sample every 4 ms is several per 60 Hz frame, so a register value that lasts a whole frame
  // cannot slip through.
  for (uint64_t t = machine_.now() + 4000; t < machine_.now() + 3'000'000; t += 4000)
    machine_.scheduleTimer(t, [&] {
      const auto& c = machine_.vga().crtc();
      samples.push_back({c.read(0x09), c.startAddress(), c.lineCompare()});
    });

  stretchFadeOut();

  // Reduces the samples to the sequence of distinct values, so the test fixes their order but not
  // how long each one lasts.
  std::vector<uint8_t> seen;
  for (const Sample& s : samples)
    if (seen.empty() || seen.back() != s.scanLines) seen.push_back(s.scanLines);
  // Split bit 9 is cleared while the conceal runs and set at its end.
  std::vector<uint8_t> expected{0x03, 0x43};
  // Bit 6 stays set while the row height grows from 1 to 32 scan lines: 0x40, 0x41 and so on up to
  // 0x5F.
  for (uint8_t k = 0; k < 32; ++k) expected.push_back(uint8_t(0x40 | k));
  EXPECT_EQ(seen, expected);
  const auto firstStretch = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.scanLines == 0x40; });
  ASSERT_NE(firstStretch, samples.end());
  EXPECT_EQ(firstStretch->start, 0);
  // All ten line compare bits are set, which puts the split below the visible lines while the rows
  // are stretched.
  EXPECT_EQ(firstStretch->lineCompare, 0x3FF);

  EXPECT_EQ(machine_.vga().crtc().read(0x09), 0x43);
  EXPECT_EQ(device_.display.scrollOffset, 0);
  EXPECT_EQ(dac(), Values{});
  EXPECT_EQ(device_.palette.paletteBuffer, pattern_);
}

TEST_F(PaletteTest, EffectsHideThePointerWhileTheyRun) {
  struct Case {
    const char* name;
    void (*effect)();
  } cases[] = {
      {"fadeOut", fadeOut}, {"fadeIn", fadeIn}, {"blackOut", blackOut},
      {"restorePalette", restorePalette}, {"stretchFadeOut", stretchFadeOut},
  };
  // Shown once for the whole loop: each effect must bring the pointer back, or the next case
  // starts wrongly.
  showPointer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true so that the test also fails if the effect returns before the timer has run.
    bool visibleDuring = true;
    machine_.scheduleTimer(machine_.now() + 1000, [&] { visibleDuring = machine_.mouse().pointerImage().visible; });
    c.effect();
    EXPECT_FALSE(visibleDuring);
    EXPECT_TRUE(machine_.mouse().pointerImage().visible);
  }
}

// An attribute number is not a DAC index: the attribute register holds the index, for example 0x14
// for attribute 6 and 0x38 for 8.
TEST_F(PaletteTest, SingleColoursGoThroughTheAttributeRegisters) {
  struct Case {
    uint8_t attribute, dacIndex;
  } cases[] = {{0, 0}, {5, 5}, {6, 0x14}, {7, 7}, {8, 0x38}, {15, 0x3F}};
  for (const Case& c : cases) EXPECT_EQ(getAttributeDacIndex(c.attribute), c.dacIndex) << int(c.attribute);

  const Values before = dac();
  device_.palette.attributeColour = {10, 20, 30};
  writeAttributeColour(6);
  const auto& brown = machine_.vga().dac().entry(0x14);
  EXPECT_EQ(brown.red, 10);
  EXPECT_EQ(brown.green, 20);
  EXPECT_EQ(brown.blue, 30);
  Values after = dac();
  // Puts the old three bytes of entry 0x14 back into the copy, after which any remaining
  // difference is a stray write to another entry.
  std::copy(before.begin() + 3 * 0x14, before.begin() + 3 * 0x15, after.begin() + 3 * 0x14);
  EXPECT_EQ(after, before) << "only entry 0x14 changed";
  EXPECT_EQ(device_.palette.paletteBuffer, pattern_);

  machine_.vga().dac().setEntry(0x38, {1, 2, 3});
  readAttributeColour(8);
  EXPECT_EQ(device_.palette.attributeColour.red, 1);
  EXPECT_EQ(device_.palette.attributeColour.green, 2);
  EXPECT_EQ(device_.palette.attributeColour.blue, 3);
}

TEST_F(PaletteTest, ReadDacToPaletteTakesTheWholeDac) {
  restorePalette();
  // Cleared so that the pattern can only come back from the DAC.
  device_.palette.paletteBuffer.fill(0);
  readDacToPalette();
  EXPECT_EQ(device_.palette.paletteBuffer, pattern_);
}

}  // namespace
}  // namespace tarvo::device

namespace tarvo::device {
namespace {

class PaletteFileTest : public PaletteTest {
 protected:
  void SetUp() override {
    // The base set-up must run too, as it enters graphics mode and fills the palette buffer.
    PaletteTest::SetUp();
    pc().dos().setWorkingDirectory(dir_.string());
  }
  void writeHost(const std::string& name, const std::string& bytes) { temp_.write(name, bytes); }
  std::string readHost(const std::string& name) { return temp_.read(name); }
  // Must stay declared before dir_, which binds to this object's path during construction.
  tarvo::test::TempDir temp_{"tarvo-pal"};
  const std::filesystem::path& dir_ = temp_.path();
};

// The six bytes replace entries 0 and 1; the other 254 entries keep what the buffer held before.
TEST_F(PaletteFileTest, AShortFileStillSendsTheWholeBufferToTheDac) {
  writeHost("A.PAL", std::string(6, '\x2A'));
  ASSERT_EQ(rawOpen("A.PAL", 1), 0);
  loadPaletteFromSlot(1);
  rawClose(1);
  Values expected = pattern_;
  std::fill(expected.begin(), expected.begin() + 6, 0x2A);
  EXPECT_EQ(device_.palette.paletteBuffer, expected);
  EXPECT_EQ(dac(), expected);
}

TEST_F(PaletteFileTest, SavingStoresWhatTheDacHoldsIn767BytesAndKeepsAByteBeyond) {
  // The file starts out full length with a marker value, so an untouched last byte can be told
  // from a written one.
  writeHost("B.PAL", std::string(768, '\x11'));
  device_.palette.attributeColour = {63, 0, 31};
  writeAttributeColour(6);  // attribute 6 is DAC entry 0x14
  ASSERT_EQ(rawOpen("B.PAL", 0), 0);
  savePaletteToSlot(0);
  rawClose(0);
  const std::string file = readHost("B.PAL");
  ASSERT_EQ(file.size(), 768u);
  // Entry 0x14 is 20, so its colour starts at byte 3 * 20 = 60. These values are in the DAC but
  // not in the palette buffer, which shows where the save reads from.
  EXPECT_EQ(uint8_t(file[60]), 63);
  EXPECT_EQ(uint8_t(file[61]), 0);
  EXPECT_EQ(uint8_t(file[62]), 31);
  EXPECT_EQ(uint8_t(file[767]), 0x11);
  EXPECT_EQ(file.substr(0, 60), std::string(reinterpret_cast<const char*>(dac().data()), 60));
}

}  // namespace
}  // namespace tarvo::device
