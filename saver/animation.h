// What the five animations share: the step frame, the random numbers and
// the time of day from the real-time clock.
#pragma once

#include <cstdint>

#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"

namespace tarvo::saver {

// The time of day in seconds, from the real-time clock.
uint32_t secondsOfDay();

// The pseudo-random generator of the C library's reference rand(): r in
// 0..32767; below(n) = r * n / 32768, so 0..n-1.
class Random {
 public:
  // Seeded with the time of day in seconds.
  Random();
  explicit Random(uint32_t seed) : state_(seed) {}
  uint16_t next();
  uint16_t below(uint16_t n) { return uint16_t(uint32_t(next()) * n / 32768); }

 private:
  uint32_t state_;
};

// Runs `step` (erase and draw) once per interval until a key or a mouse
// movement arrives; the key is consumed. A step lasts the interval or the
// drawing time, whichever is longer.
template <typename Step>
void runSteps(uint32_t intervalMicroseconds, Step step) {
  device::mouseMoved();
  for (;;) {
    device::startTimedWait(intervalMicroseconds);
    step();
    uint16_t input = device::readKey();
    if (input == 0) input = device::mouseMoved();
    device::waitTimedWait();
    if (input != 0) return;
  }
}

// The animations by saverType 1..5.
void playTeppich();
void playKreise();
void playSterne();
void playUhr();
void playLogo();

}  // namespace tarvo::saver
