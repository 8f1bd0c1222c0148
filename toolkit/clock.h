// The main screen's time, date and analogue clock.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::toolkit {

struct Clock {
  uint16_t timeOn = 0, timeX = 0, timeY = 0, timeInk = 0, timePaper = 0;
  uint16_t dateOn = 0, dateX = 0, dateY = 0, dateInk = 0, datePaper = 0;
  uint16_t dialOn = 0, centreX = 0, centreY = 0, radius = 0, handColour = 0, faceColour = 0;
  // Zeros without a colon match no time text, so the first update with the time on draws it.
  std::array<char, 7> lastTime{'0', '0', '0', '0', '0', '0', 0};
  std::array<char, 17> lastDate{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', 0};
  // An end of (0, 0) stands for a hand that is not on the screen.
  uint16_t minuteEndX = 0, minuteEndY = 0;
  uint16_t hourEndX = 0, hourEndY = 0;
};

void showTime(uint16_t x, uint16_t y, uint16_t ink, uint16_t paper);
void showDate(uint16_t x, uint16_t y, uint16_t ink, uint16_t paper);
void showAnalogClock(uint16_t centreX, uint16_t centreY, uint16_t radius, uint16_t handColour, uint16_t faceColour);
void updateClock();
void eraseClockHands();
// Makes the next updateClock with the dial on draw both hands again, since a redrawn minute hand
// forces the hour hand too.
void forgetMinuteHand();

}  // namespace tarvo::toolkit
