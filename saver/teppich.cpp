// "Teppich": a band of the last 50 lines between two bouncing end points.
#include <algorithm>
#include <array>

#include "device/draw.h"
#include "saver/animation.h"

namespace tarvo::saver {

namespace {

constexpr int kRight = 639, kBottom = 480;
constexpr unsigned kSlots = 51;
constexpr unsigned kBandLength = 50;
constexpr uint32_t kColourSeconds = 4;
constexpr uint32_t kSecondsPerDay = 86400;

// Signed: an end point may pass a limit by one advance before it is clamped.
struct Point {
  int x = 0, y = 0;
};
struct Line {
  Point p, q;
};

struct EndPoint {
  Point at, velocity;

  // The velocity turns once the point is beyond a limit; the point itself
  // stays there until the next clamp.
  void advance() {
    at.x += velocity.x;
    at.y += velocity.y;
    if (at.x > kRight || at.x < 0) velocity.x = -velocity.x;
    if (at.y > kBottom || at.y < 0) velocity.y = -velocity.y;
  }
};

Point clamped(Point a) { return {std::clamp(a.x, 0, kRight), std::clamp(a.y, 0, kBottom)}; }

void draw(const Line& l, uint16_t colour) {
  device::drawLineRaw(uint16_t(l.p.x), uint16_t(l.p.y), uint16_t(l.q.x), uint16_t(l.q.y), colour);
}

uint32_t secondsSince(uint32_t start) { return (secondsOfDay() + kSecondsPerDay - start) % kSecondsPerDay; }

}  // namespace

Step startTeppich() {
  EndPoint p{{0, 0}, {5, 2}}, q{{0, 0}, {3, 4}};
  std::array<Line, kSlots> ring{};
  for (unsigned i = 0; i < kBandLength; ++i) {
    ring[i] = {p.at, q.at};
    draw(ring[i], 0);
    p.advance();
    q.advance();
  }
  unsigned head = 0;
  uint16_t colour = 1;
  uint32_t colourStart = secondsOfDay();

  return [=]() mutable {
    const Line& oldest = ring[head];
    draw({clamped(oldest.p), clamped(oldest.q)}, 0);
    const unsigned target = head == 0 ? kSlots - 1 : head - 1;
    p.at = clamped(p.at);
    q.at = clamped(q.at);
    ring[target] = {p.at, q.at};
    ++head;
    draw(ring[target], colour);
    if (head > kSlots - 1) head = 0;
    p.advance();
    q.advance();
    if (secondsSince(colourStart) >= kColourSeconds) {
      colour = colour == 7 ? 1 : uint16_t(colour + 1);
      colourStart = secondsOfDay();
    }
  };
}

}  // namespace tarvo::saver
