// A Microsoft-compatible mouse driver (int 33h) and the mouse behind it.
//
// Without a mouse (config.mouseType None) no driver is loaded: reset answers
// 0 and every other function leaves its registers alone.
#pragma once

#include <cstdint>

#include "platform/pointer.h"

namespace tarvo::platform {

class Machine;

class MouseDriver {
 public:
  explicit MouseDriver(Machine& machine);

  // Int 33h, by function number.
  // 0: 0xFFFF and the button count when installed, else 0. Hides the pointer,
  // centres it, full-screen ranges, default arrow, ratio 8 / 16, counters 0.
  uint16_t reset(uint16_t& buttons);
  void showPointer();                                                    // 1
  void hidePointer();                                                    // 2
  void positionAndButtons(uint16_t& buttons, uint16_t& x, uint16_t& y);  // 3
  void setPosition(uint16_t x, uint16_t y);                              // 4
  void setHorizontalRange(uint16_t min, uint16_t max);                   // 7
  void setVerticalRange(uint16_t min, uint16_t max);                     // 8
  // 9: 16 screen-mask words, then 16 cursor-mask words.
  void setGraphicsPointer(int16_t hotX, int16_t hotY, const uint16_t masks[32]);
  // 0Bh: signed mickeys since the last call; the counters are cleared.
  void motionCounters(int16_t& horizontal, int16_t& vertical);
  // 0Fh: mickeys per 8 pixels.
  void setMickeyRatio(uint16_t horizontal, uint16_t vertical);
  // 24h: BH major and BL minor version in BCD (8.20 gives 08h, 20h), CH type,
  // CL interrupt. false, registers untouched, when the driver lacks it.
  bool versionInfo(uint8_t& major, uint8_t& minor, uint8_t& type, uint8_t& irq);

  // Host side.
  void hostMotion(int dx, int dy);          // mickeys
  void hostButtons(uint16_t buttons);       // bit 0 left, bit 1 right, bit 2 middle
  // Puts the pointer on (x, y), kept inside the range, without any motion.
  void hostPlacePointer(uint16_t x, uint16_t y);
  // An absolute host pointer: the pointer stands on (x, y), kept inside the
  // range, and the counters gain the mickeys a mouse would have sent for the
  // host pointer's move of (dx, dy) pixels at the current ratio.
  void hostFollow(int x, int y, int dx, int dy);
  PointerImage pointerImage() const;        // for scan-out
  int hideCounter() const { return hideCounter_; }  // 0: shown
  // A button is down: a program's loop finds it at every pass without an event.
  bool buttonHeld() const { return present() && buttons_ != 0; }

 private:
  bool present() const;
  bool shown() const { return present() && hideCounter_ == 0; }
  void resetState();
  void moveTo(uint16_t x, uint16_t y);
  void countMickeys(int dx, int dy);

  Machine& machine_;
  uint16_t x_ = 0, y_ = 0;
  uint16_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  int hideCounter_ = -1;  // the pointer shows at 0
  uint16_t buttons_ = 0;
  int16_t mickeysX_ = 0, mickeysY_ = 0;
  uint16_t ratioX_ = 8, ratioY_ = 16;
  int64_t remainderX_ = 0, remainderY_ = 0;  // mickeys x 8 not yet moved
  int64_t followX_ = 0, followY_ = 0;        // pixels x ratio not yet counted (x 1/8 mickey)
  int16_t hotX_ = 0, hotY_ = 0;
  uint16_t screenMask_[16]{};
  uint16_t cursorMask_[16]{};
};

}  // namespace tarvo::platform
