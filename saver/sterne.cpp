// "Sterne": 100 stars drifting from right to left, wrapping at the edge.
#include <array>

#include "device/draw.h"
#include "saver/animation.h"

namespace tarvo::saver {

namespace {

constexpr unsigned kStars = 100;

struct Star {
  int x = 0;
  uint16_t y = 0, speed = 0, colour = 0;
};

}  // namespace

Step startSterne() {
  Random random;
  std::array<Star, kStars> stars;
  for (Star& s : stars) {
    s.x = random.below(639);
    s.y = random.below(479);
    // below(5) gives 0 to 4 and 0 is raised to 1, so no star stands still.
    s.speed = random.below(5);
    if (s.speed == 0) s.speed = 1;
    s.colour = random.below(15);
  }

  return [=]() mutable {
    for (Star& s : stars) {
      const int oldX = s.x;
      s.x -= s.speed;
      // A star at 2 with speed 4 gets to -2 and comes back at 639; x is signed so that this test
      // can see it.
      if (s.x < 0) s.x = 639;
      device::putPixelRaw(uint16_t(oldX), s.y, 0);
      device::putPixelRaw(uint16_t(s.x), s.y, s.colour);
    }
  };
}

}  // namespace tarvo::saver
