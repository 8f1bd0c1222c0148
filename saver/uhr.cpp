// "Uhr": a clock face with the time of the real-time clock, wandering over
// the screen.
#include <cmath>
#include <utility>

#include "device/draw.h"
#include "saver/animation.h"
#include "saver/saver.h"

namespace tarvo::saver {

namespace {

constexpr int kRadius = 60;
constexpr int kLeft = kRadius + 4, kRight = 635 - kRadius, kTop = kRadius + 4, kBottom = 475 - kRadius;
constexpr uint16_t kFace = 14, kRing = 8, kMark = 0, kHand = 4;
constexpr uint16_t kMarkLength = 10;
constexpr uint16_t kMinuteLength = kRadius - 3, kHourLength = kRadius / 2;
constexpr uint16_t kHub = 3;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  uint16_t x = 0, y = 0;
};

// The end of a hand of `length` at `units` x `degreesPerUnit` clockwise
// from twelve; on the four axes it lies exactly on the axis.
Point handEnd(Point centre, double units, double degreesPerUnit, uint16_t length) {
  const double degrees = units * degreesPerUnit;
  if (degrees == 0) return {centre.x, uint16_t(centre.y - length)};
  if (degrees == 90) return {uint16_t(centre.x + length), centre.y};
  if (degrees == 180) return {centre.x, uint16_t(centre.y + length)};
  if (degrees == 270) return {uint16_t(centre.x - length), centre.y};
  const double radians = degrees * kPi / 180;
  return {uint16_t(device::roundHalfUp(centre.x + length * std::sin(radians))),
          uint16_t(device::roundHalfUp(centre.y - length * std::cos(radians)))};
}

// A hand as the main screen's clock draws it: the end points ordered by y,
// then x; a vertical hand as a run, a horizontal one longer than 8 pixels as
// a span, any other as a line.
void drawHand(Point a, Point b) {
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
  if (a.x == b.x) device::drawRunRaw(a.x, a.y, b.y, kHand);
  else if (a.y == b.y && uint16_t(b.x - a.x) > 8) device::drawSpanRaw(a.x, a.y, b.x, kHand);
  else device::drawLineRaw(a.x, a.y, b.x, b.y, kHand);
}

void bounce(int& at, int& speed, int low, int high) {
  const int next = at + speed;
  if (next > high || next < low) speed = -speed;
  else at = next;
}

void drawFace(Point c) {
  device::fillDiscQuiet(c.x, c.y, kRadius, kFace);
  for (uint16_t r = kRadius; r <= kRadius + 2; ++r) device::drawCircleRaw(c.x, c.y, r, kRing);
  const uint16_t inner = kRadius - (kMarkLength - 1);
  device::drawSpanRaw(uint16_t(c.x - kRadius), c.y, uint16_t(c.x - inner), kMark);
  device::drawSpanRaw(uint16_t(c.x + inner), c.y, uint16_t(c.x + kRadius), kMark);
  device::drawRunRaw(c.x, uint16_t(c.y - kRadius), uint16_t(c.y - inner), kMark);
  device::drawRunRaw(c.x, uint16_t(c.y + inner), uint16_t(c.y + kRadius), kMark);
}

void drawHands(Point c) {
  uint16_t hour = readClockRegister(4);
  const uint16_t minute = readClockRegister(2);
  drawHand(c, handEnd(c, minute, 6, kMinuteLength));
  device::drawCircleRaw(c.x, c.y, kHub, kHand);
  if (hour > 11) hour = uint16_t(hour - 12);
  drawHand(c, handEnd(c, hour + minute / 60.0, 30, kHourLength));
  device::drawCircleRaw(c.x, c.y, kHub, kHand);
}

}  // namespace

Step startUhr() {
  Random random;
  // Started inside the bounce limits, so that the clock never sticks
  // beyond one of them.
  int x = kLeft + random.below(kRight - kLeft + 1);
  int y = kTop + random.below(kBottom - kTop + 1);
  int dx = random.below(3) - 1;
  if (dx == 0) dx = -1;
  int dy = random.below(3) - 1;
  if (dy == 0) dy = 1;

  return [=]() mutable {
    const Point old{uint16_t(x), uint16_t(y)};
    bounce(x, dx, kLeft, kRight);
    bounce(y, dy, kTop, kBottom);
    for (uint16_t r = kRadius + 3; r >= kRadius; --r) device::drawCircleRaw(old.x, old.y, r, 0);
    const Point c{uint16_t(x), uint16_t(y)};
    drawFace(c);
    drawHands(c);
  };
}

}  // namespace tarvo::saver
