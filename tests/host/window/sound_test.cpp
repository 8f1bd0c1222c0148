/*
 * Drives SpeakerSound through follow(), which takes a tone in hertz, 0 for silence, and a time in
 * microseconds supplied by the caller. The first test has SDL write the samples to a file and
 * measures the wave there; the others take the sound output away and expect a speaker that stays
 * closed without failing. SDL picks its driver from the environment, so each test sets or clears
 * those variables before its first tone.
 */
#include "host/window/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/testfiles.h"

namespace tarvo::host {
namespace {

TEST(SpeakerSound, PlaysASquareWaveAtTheToneAndClosesAfterSilence) {
  test::TempDir dir;
  const std::string raw = dir.path("speaker.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    SpeakerSound sound;
    EXPECT_FALSE(sound.open()) << "opened before any tone";
    sound.follow(0, 0);
    EXPECT_FALSE(sound.open());
    sound.follow(600, 1000);
    ASSERT_TRUE(sound.open()) << SDL_GetError();
    // The times given to follow() are only numbers; SDL needs real time to write samples of the
    // tone to the file.
    SDL_Delay(150);
    sound.follow(0, 160'000);
    EXPECT_TRUE(sound.open()) << "closed at once";
    // One millisecond short of two seconds after the silence began at 160'000; the next call
    // reaches the limit exactly and must close the device.
    sound.follow(0, 160'000 + 1'999'000);
    EXPECT_TRUE(sound.open());
    sound.follow(0, 160'000 + 2'000'000);
    EXPECT_FALSE(sound.open()) << "still open after two seconds of silence";
  }
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // Half periods of the tone: runs of one sign between changes.
  std::vector<size_t> changes;
  // A change counts only between two nonzero samples, so the edges between tone and silence do not
  // distort the measure.
  for (size_t i = 1; i < samples.size(); ++i)
    if ((samples[i] > 0) != (samples[i - 1] > 0) && samples[i] != 0 && samples[i - 1] != 0)
      changes.push_back(i);
  ASSERT_GE(changes.size(), 10u) << samples.size() << " samples";
  // n changes enclose n - 1 half periods. At 600 Hz one lasts 44100 / 600 / 2 = 36.75 samples,
  // which no single run of whole samples can match, hence the average.
  const double halfPeriod = double(changes.back() - changes.front()) / double(changes.size() - 1);
  EXPECT_NEAR(halfPeriod, 44100.0 / 600 / 2, 0.5);
}

TEST(SpeakerSound, NoSoundDeviceIsNoError) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::ostringstream err;
  SpeakerSound sound(err);
  sound.follow(600, 0);
  EXPECT_FALSE(sound.open());
  sound.follow(0, 1000);
  sound.follow(440, 2000);
  EXPECT_FALSE(sound.open());
}

// Without a card or a sound server the audio libraries are not asked (they
// would print their own complaints into the terminal): one line of ours,
// once, says why the tones stay silent.
TEST(SpeakerSound, WithoutSoundOutputOneLineSaysSoAndNothingOpens) {
  test::TempDir runtime, devices;
  // The tests above set this in the same process, and a driver left chosen would defeat the search
  // for a sound server or card. The two empty folders then offer neither.
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("PULSE_SERVER");
  setenv("XDG_RUNTIME_DIR", runtime.root().c_str(), 1);
  std::ostringstream err;
  {
    SpeakerSound sound(err, devices.root().string());
    sound.follow(600, 0);
    sound.follow(0, 1000);
    sound.follow(440, 2000);
    EXPECT_FALSE(sound.open());
  }
  // Comparing the whole text also proves that the second tone, 440, did not repeat the message.
  EXPECT_EQ(err.str(), "tarvo: the speaker stays silent: no sound card or sound server on this machine\n");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio libraries were asked";
}

}  // namespace
}  // namespace tarvo::host
