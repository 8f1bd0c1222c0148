/*
 * Keeps the state behind the int 33h mouse calls and feeds it from host input. Relative motion and
 * an absolute host pointer both end in countMickeys, which fills the counters a program reads, and
 * in moveTo, which holds the position inside the current ranges. The program-side calls run
 * machine_.service() before they look at any state; the host-side calls do not. A change to a
 * pointer that is on view is reported through noteTrackedPictureChange, and pointerImage hands out
 * the state to draw.
 */
#include "platform/mousedriver.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/machine.h"

namespace tarvo::platform {

namespace {

// The driver's own arrow, hot spot at its tip (0, 0).
constexpr uint16_t kArrowScreen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                       0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr uint16_t kArrowCursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                       0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

// The screen of graphics mode 12h, which the ranges and the centre of a reset
// refer to whatever the current mode.
constexpr uint16_t kScreenWidth = 640, kScreenHeight = 480;
constexpr uint16_t kButtonCount = 2;

// Keeps the last two decimal digits only: 20 gives 0x20, and so would 120.
uint8_t bcd(unsigned value) { return uint8_t((value / 10 % 10) << 4 | value % 10); }

// Pixels for the mickeys gathered in `remainder` (mickeys x 8), which keeps
// what is left; a ratio of 0 counts as 1.
int64_t takePixels(int64_t& remainder, uint16_t ratio) {
  // Division truncates toward zero, so the rest keeps the sign of the motion: 5 mickeys at ratio
  // 16 are 40 / 16 = 2 pixels with 8 left over, and -5 mickeys are -2 pixels with -8 left over.
  const int64_t r = std::max<int64_t>(ratio, 1);
  const int64_t pixels = remainder / r;
  remainder -= pixels * r;
  return pixels;
}

// std::clamp needs min <= max; resetState and the range setters, which swap a reversed pair, keep
// it so.
uint16_t clampTo(int64_t value, uint16_t min, uint16_t max) {
  return uint16_t(std::clamp<int64_t>(value, min, max));
}

}  // namespace

MouseDriver::MouseDriver(Machine& machine) : machine_(machine) { resetState(); }

bool MouseDriver::present() const { return machine_.config().mouseType != MouseType::None; }

// Leaves buttons_ alone, as that follows the host's buttons, and reports no picture change;
// reset() does that.
void MouseDriver::resetState() {
  hideCounter_ = -1;
  minX_ = 0;
  maxX_ = kScreenWidth - 1;
  minY_ = 0;
  maxY_ = kScreenHeight - 1;
  x_ = kScreenWidth / 2;
  y_ = kScreenHeight / 2;
  hotX_ = hotY_ = 0;
  std::copy(std::begin(kArrowScreen), std::end(kArrowScreen), screenMask_);
  std::copy(std::begin(kArrowCursor), std::end(kArrowCursor), cursorMask_);
  ratioX_ = 8;
  ratioY_ = 16;
  mickeysX_ = mickeysY_ = 0;
  remainderX_ = remainderY_ = 0;
  followX_ = followY_ = 0;
}

void MouseDriver::moveTo(uint16_t x, uint16_t y) {
  x = clampTo(x, minX_, maxX_);
  y = clampTo(y, minY_, maxY_);
  // An unchanged position must not be reported as a new picture.
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  if (shown()) machine_.noteTrackedPictureChange();
}

uint16_t MouseDriver::reset(uint16_t& buttons) {
  machine_.service();
  if (!present()) return 0;
  // Read before resetState, which sets the counter to -1 and so makes shown() false.
  const bool wasShown = shown();
  resetState();
  if (wasShown) machine_.noteTrackedPictureChange();
  buttons = kButtonCount;
  return 0xFFFF;
}

void MouseDriver::showPointer() {
  machine_.service();
  // Surplus shows are ignored at 0, while hides add up: after two hides from 0 it takes two shows
  // to see the pointer again.
  if (!present() || hideCounter_ == 0) return;
  if (++hideCounter_ == 0) machine_.noteTrackedPictureChange();
}

void MouseDriver::hidePointer() {
  machine_.service();
  // One more decrement at INT_MIN would overflow a signed int.
  if (!present() || hideCounter_ == INT_MIN) return;
  // Tests the old value: only the step from 0 to -1 takes the pointer off the picture.
  if (hideCounter_-- == 0) machine_.noteTrackedPictureChange();
}

void MouseDriver::positionAndButtons(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  machine_.service();
  if (!present()) return;
  buttons = buttons_;
  x = x_;
  y = y_;
}

void MouseDriver::setPosition(uint16_t x, uint16_t y) {
  machine_.service();
  if (present()) moveTo(x, y);
}

void MouseDriver::setHorizontalRange(uint16_t min, uint16_t max) {
  machine_.service();
  if (!present()) return;
  if (min > max) std::swap(min, max);
  minX_ = min;
  maxX_ = max;
  // Pulls the pointer into the new range: from x = 320, a range of 0..199 puts it on 199.
  moveTo(x_, y_);
}

void MouseDriver::setVerticalRange(uint16_t min, uint16_t max) {
  machine_.service();
  if (!present()) return;
  if (min > max) std::swap(min, max);
  minY_ = min;
  maxY_ = max;
  moveTo(x_, y_);
}

void MouseDriver::setGraphicsPointer(int16_t hotX, int16_t hotY, const uint16_t masks[32]) {
  machine_.service();
  if (!present()) return;
  hotX_ = hotX;
  hotY_ = hotY;
  std::copy(masks, masks + 16, screenMask_);
  std::copy(masks + 16, masks + 32, cursorMask_);
  if (shown()) machine_.noteTrackedPictureChange();
}

void MouseDriver::motionCounters(int16_t& horizontal, int16_t& vertical) {
  machine_.service();
  if (!present()) return;
  horizontal = mickeysX_;
  vertical = mickeysY_;
  // The pixel remainders stay, so reading the counters does not disturb the pointer's movement.
  mickeysX_ = mickeysY_ = 0;
}

void MouseDriver::setMickeyRatio(uint16_t horizontal, uint16_t vertical) {
  machine_.service();
  if (!present()) return;
  // A ratio of 0 is stored as given and replaced by 1 where it is used.
  ratioX_ = horizontal;
  ratioY_ = vertical;
}

bool MouseDriver::versionInfo(uint8_t& major, uint8_t& minor, uint8_t& type, uint8_t& irq) {
  machine_.service();
  const MachineConfig& config = machine_.config();
  if (!present() || !config.mouseAnswers24h) return false;
  // The version is held as major x 100 + minor, so 820 splits into 8 and 20.
  major = bcd(config.mouseVersion / 100);
  minor = bcd(config.mouseVersion % 100);
  type = uint8_t(config.mouseType);
  irq = config.mouseIrq;
  return true;
}

void MouseDriver::countMickeys(int dx, int dy) {
  // The counters are the driver's 16-bit registers and wrap as they do.
  mickeysX_ = int16_t(uint16_t(mickeysX_) + uint16_t(dx));
  mickeysY_ = int16_t(uint16_t(mickeysY_) + uint16_t(dy));
}

void MouseDriver::hostMotion(int dx, int dy) {
  if (!present()) return;
  // Counted in full even when the range stops the pointer, so a program reading the counters still
  // sees motion at the edge.
  countMickeys(dx, dy);
  remainderX_ += int64_t(dx) * 8;
  remainderY_ += int64_t(dy) * 8;
  const int64_t x = int64_t(x_) + takePixels(remainderX_, ratioX_);
  const int64_t y = int64_t(y_) + takePixels(remainderY_, ratioY_);
  // Clamped while still 64 bits wide, because moveTo takes unsigned words: from x = 3, a move of
  // -8 gives -5, which would narrow to 65531 and land on the right edge.
  moveTo(clampTo(x, minX_, maxX_), clampTo(y, minY_, maxY_));
}

void MouseDriver::hostButtons(uint16_t buttons) {
  if (present()) buttons_ = buttons & 0x07;
}

void MouseDriver::hostPlacePointer(uint16_t x, uint16_t y) {
  if (present()) moveTo(x, y);
}

void MouseDriver::hostFollow(int x, int y, int dx, int dy) {
  if (!present()) return;
  // Mickeys per 8 pixels, so pixels x ratio are eighths of a mickey.
  followX_ += int64_t(dx) * std::max<uint16_t>(ratioX_, 1);
  followY_ += int64_t(dy) * std::max<uint16_t>(ratioY_, 1);
  // At ratio 5, a move of 3 pixels is 15 eighths: 1 mickey is counted and 7 eighths wait for the
  // next move.
  const int64_t mx = followX_ / 8, my = followY_ / 8;
  followX_ -= mx * 8;
  followY_ -= my * 8;
  countMickeys(int(mx), int(my));
  moveTo(clampTo(x, minX_, maxX_), clampTo(y, minY_, maxY_));
}

PointerImage MouseDriver::pointerImage() const {
  PointerImage image;
  image.visible = shown();
  image.x = x_;
  image.y = y_;
  image.hotX = hotX_;
  image.hotY = hotY_;
  std::copy(std::begin(screenMask_), std::end(screenMask_), image.screenMask);
  std::copy(std::begin(cursorMask_), std::end(cursorMask_), image.cursorMask);
  return image;
}

}  // namespace tarvo::platform
