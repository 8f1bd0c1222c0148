// The PC speaker on the host's sound card: a square wave at the speaker's tone.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <string>

namespace tarvo::host {

class SpeakerSound {
 public:
  // `err` gets one line when a tone cannot sound for want of a device;
  // `soundDevices` is where the kernel lists the sound cards.
  explicit SpeakerSound(std::ostream& err = std::cerr, std::string soundDevices = "/dev/snd")
      : err_(err), soundDevices_(std::move(soundDevices)) {}
  SpeakerSound(const SpeakerSound&) = delete;
  SpeakerSound& operator=(const SpeakerSound&) = delete;
  ~SpeakerSound();

  // Follows the tone sounding now (0: silent). The audio device is opened at
  // the first tone and closed again after a while of silence; a host without
  // sound stays silent, and its audio libraries are not asked at all, so that
  // they print nothing into the terminal.
  void follow(uint32_t frequency, uint64_t nowUs);
  bool open() const { return device_ != 0; }

 private:
  static void fill(void* self, Uint8* stream, int bytes);
  void close();
  // A sound server or a sound card to play on, or a driver the user chose.
  bool outputPresent() const;
  void unavailable(const char* why);

  std::ostream& err_;
  std::string soundDevices_;

  static constexpr uint64_t kCloseAfterUs = 2'000'000;
  bool unavailable_ = false;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  std::atomic<uint32_t> frequency_{0};
  uint32_t shown_ = 0;
  uint64_t silentSince_ = 0;
  double phase_ = 0;  // audio thread only
};

}  // namespace tarvo::host
