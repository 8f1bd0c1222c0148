// What the five animations share: the step frame, the random numbers and
// the time of day from the real-time clock.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvo::saver {

// The time of day in seconds, from the real-time clock.
uint32_t secondsOfDay();

// The pseudo-random generator of the C library's reference rand(): r in
// 0..32767; below(n) = r * n / 32768, so 0..n-1.
class Random {
 public:
  // Seeded with the time of day in seconds.
  Random();
  uint16_t next();
  uint16_t below(uint16_t n) { return uint16_t(uint32_t(next()) * n / 32768); }

 private:
  uint32_t state_;
};

// One step of an animation: erase and draw what moves.
using Step = std::function<void()>;

// Runs `step` once per interval until a key or a mouse movement arrives;
// the key is consumed. A step lasts the interval or the drawing time,
// whichever is longer.
void runSteps(uint32_t intervalMicroseconds, const Step& step);

// The animations by saverType 1..5: each sets up its objects (drawing what
// comes before the first step) and gives back its step.
Step startTeppich();
Step startKreise();
Step startSterne();
Step startUhr();
Step startLogo();

}  // namespace tarvo::saver
