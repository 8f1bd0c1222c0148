/*
 * Generates a square wave in an SDL audio callback. follow() hands the tone to the audio thread
 * through one atomic, while the phase belongs to the callback alone. The device is opened by the
 * first tone that is not 0, paused during silence and closed after two seconds of it. A failure to
 * find or open one is reported once and remembered, so later tones do nothing.
 */
#include "host/window/sound.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvo::host {

SpeakerSound::~SpeakerSound() {
  close();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerSound::close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SpeakerSound::follow(uint32_t frequency, uint64_t nowUs) {
  if (frequency == shown_) {
    // The caller has to go on reporting 0 for the device to close: silence begun at 1,000,000 us
    // closes it at the first call from 3,000,000 us on.
    if (frequency == 0 && device_ && nowUs - silentSince_ >= kCloseAfterUs) close();
    return;
  }
  shown_ = frequency;
  frequency_.store(frequency, std::memory_order_relaxed);
  if (frequency == 0) {
    silentSince_ = nowUs;
    if (device_) SDL_PauseAudioDevice(device_, 1);
    return;
  }
  if (!device_ && !unavailable_) {
    if (!subsystem_ && !outputPresent()) {
      unavailable("no sound card or sound server on this machine");
      return;
    }
    if (!subsystem_ && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      unavailable(SDL_GetError());
      return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SpeakerSound::fill;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
      unavailable(SDL_GetError());
      return;
    }
    // Only the rate may differ from what was asked. The device opens paused, so the rate is stored
    // before fill() needs it.
    rate_ = have.freq;
  }
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

void SpeakerSound::unavailable(const char* why) {
  unavailable_ = true;
  err_ << "tarvo: the speaker stays silent: " << why << '\n';
}

bool SpeakerSound::outputPresent() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const fs::path dir = runtime;
    if (fs::exists(dir / "pulse" / "native", ec) || fs::exists(dir / "pipewire-0", ec)) return true;
  }
  // A card's playback device: pcmC0D0p and the like.
  for (auto it = fs::directory_iterator(soundDevices_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // pcmC0D0p matches; pcmC0D0c, a capture device, does not.
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcm") && name.ends_with("p")) return true;
  }
  return false;
}

void SpeakerSound::fill(void* self, Uint8* stream, int bytes) {
  auto* s = static_cast<SpeakerSound*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int n = bytes / 2;
  const uint32_t f = s->frequency_.load(std::memory_order_relaxed);
  constexpr int16_t kLevel = 4000;
  if (f == 0 || s->rate_ <= 0) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    return;
  }
  // The part of a wave that one sample covers: 441 Hz at 44100 gives 0.01, about 50 samples high
  // and 50 low. Subtracting 1 at the end of a wave, rather than starting from 0, keeps the
  // remainder and so the pitch.
  const double step = double(f) / s->rate_;
  for (int i = 0; i < n; ++i) {
    out[i] = s->phase_ < 0.5 ? kLevel : int16_t(-kLevel);
    s->phase_ += step;
    if (s->phase_ >= 1.0) s->phase_ -= 1.0;
  }
}

}  // namespace tarvo::host
