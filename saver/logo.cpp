// "Logo": the product name bouncing over the screen.
#include "device/draw.h"
#include "device/text.h"
#include "saver/animation.h"

namespace tarvo::saver {

namespace {

// The large initials of the second string stand over the gaps of the first.
constexpr char kName[] = " ARVO EN\x9A  V1.2b";
constexpr char kInitials[] = "T    M          ";
constexpr uint16_t kColour = 4;
constexpr uint16_t kDoubleSize = 2;
constexpr int kHalfWidth = 8 * 16;
constexpr int kHalfHeight = 20;
constexpr int kLeft = kHalfWidth + 1, kRight = 639 - kHalfWidth, kTop = 20, kBottom = 470;

// A move beyond [low, high] is taken back, and the speed turns.
void bounce(int& at, int& speed, int low, int high) {
  at += speed;
  if (at > high || at < low) {
    at -= speed;
    speed = -speed;
  }
}

}  // namespace

Step startLogo() {
  Random random;
  // Started inside the bounce limits, so that the logo never sticks beyond
  // one of them.
  int x = kLeft + random.below(kRight - kLeft + 1);
  int y = kTop + random.below(kBottom - kTop + 1);
  int dx = 1 - random.below(3);
  if (dx == 0) dx = -1;
  int dy = 1 - random.below(3);
  if (dy == 0) dy = 1;
  int oldX = x, oldY = y;
  device::setTextAlign(1, 1);

  return [=]() mutable {
    bounce(x, dx, kLeft, kRight);
    bounce(y, dy, kTop, kBottom);
    device::fillBoxRaw(uint16_t(oldX - kHalfWidth), uint16_t(oldY - kHalfHeight), uint16_t(oldX + kHalfWidth),
                       uint16_t(oldY + kHalfHeight), 0);
    device::setTextColour(kColour);
    device::setFont(0, kDoubleSize);
    device::drawText(uint16_t(x), uint16_t(y), kName);
    device::setFont(2, kDoubleSize);
    device::drawText(uint16_t(x), uint16_t(y - 2), kInitials);
    oldX = x;
    oldY = y;
  };
}

}  // namespace tarvo::saver
