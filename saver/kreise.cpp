// "Kreise": 16 circles bouncing inside the screen, circle i in colour i.
#include <array>

#include "device/draw.h"
#include "saver/animation.h"

namespace tarvo::saver {

namespace {

constexpr unsigned kCircles = 16;

struct Circle {
  int x = 0, y = 0, dx = 0, dy = 0, radius = 0;
};

// A move that would leave [low, high] is not made, and the speed turns.
void bounce(int& at, int& speed, int low, int high) {
  const int next = at + speed;
  if (next > high || next < low) speed = -speed;
  else at = next;
}

}  // namespace

Step startKreise() {
  Random random;
  std::array<Circle, kCircles> circles;
  for (Circle& c : circles) {
    c.x = 40 + random.below(560);
    c.y = 40 + random.below(400);
    c.dx = random.below(8) - 4;
    if (c.dx == 0) c.dx = -1;
    c.dy = random.below(8) - 4;
    if (c.dy == 0) c.dy = 1;
    c.radius = 10 + random.below(30);
  }

  // Circle 0 is drawn in colour 0, the background: 15 circles are seen.
  return [=]() mutable {
    for (unsigned i = 0; i < kCircles; ++i) {
      Circle& c = circles[i];
      const int oldX = c.x, oldY = c.y;
      bounce(c.x, c.dx, c.radius + 1, 638 - c.radius);
      bounce(c.y, c.dy, c.radius + 1, 478 - c.radius);
      const uint16_t r = uint16_t(c.radius);
      device::drawCircleRaw(uint16_t(oldX), uint16_t(oldY), r, 0);
      device::drawCircleRaw(uint16_t(c.x), uint16_t(c.y), r, uint16_t(i));
    }
  };
}

}  // namespace tarvo::saver
