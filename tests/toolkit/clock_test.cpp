#include "toolkit/clock.h"

#include <string>

#include "device/draw.h"
#include "platform/scanout.h"
#include "toolkittest.h"

namespace tarvo::toolkit {
namespace {

constexpr uint16_t kFace = 14, kHand = 4;
constexpr uint64_t kMinute = 60'000'000;

// The machine's clock starts on Monday 5 January 2026, 9:05.
class ClockTest : public ToolkitTest {
 protected:
  uint8_t pixel(uint16_t x, uint16_t y) { return colourAt(x, y); }
  void advance(uint64_t microseconds) { machine_.pause(microseconds); }
  // Lets the clock run on to a later local time.
  void runTo(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute) {
    using platform::Clock;
    const int64_t target = Clock::toEpochSeconds({year, month, day, 0, hour, minute, 0, 0});
    const int64_t now = Clock::toEpochSeconds(machine_.clock().localTime());
    ASSERT_GT(target, now);
    machine_.pause(uint64_t(target - now) * 1'000'000);
  }
  // The main screen's dial: a face-coloured square under the hands.
  void showMainDial() {
    device::fillBoxRaw(560, 5, 600, 45, kFace);
    showAnalogClock(580, 25, 15, kHand, kFace);
  }
  void forgetClock() { toolkit_.clock = Clock{}; }
};

TEST_F(ClockTest, TimeAndDateTexts) {
  struct Case {
    uint16_t year;
    uint8_t month, day, hour, minute;
    const char* time;
    const char* date;
  } cases[] = {
      {2026, 1, 5, 9, 5, "9:05", "Mo 05.01.2026"},  // the start
      {2026, 1, 5, 14, 30, "14:30", "Mo 05.01.2026"},
      {2026, 3, 18, 0, 0, "0:00", "Mi 18.03.2026"},
      {2029, 1, 7, 10, 0, "10:00", "So 07.01.2029"},
      {2029, 12, 29, 23, 59, "23:59", "Sa 29.12.2029"},
  };
  showTime(580, 53, 0, 14);
  showDate(580, 69, 0, 14);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    if (c.hour != 9) runTo(c.year, c.month, c.day, c.hour, c.minute);
    updateClock();
    EXPECT_EQ(std::string(toolkit_.clock.lastTime.data()), c.time);
    EXPECT_EQ(std::string(toolkit_.clock.lastDate.data()), c.date);
  }
}

// The time box runs x - 20 .. x + 20, the date box x - 56 .. x + 55, both
// y - 8 .. y; the 8 x 8 text stands on y, centred on x.
TEST_F(ClockTest, TextsAreDrawnOnTheirPaper) {
  showTime(300, 100, 1, 14);
  showDate(300, 200, 2, 11);
  for (auto [x, y] : {std::pair{280, 92}, {320, 92}, {280, 100}, {320, 100}}) EXPECT_EQ(pixel(x, y), 14) << x << "," << y;
  EXPECT_EQ(pixel(279, 92), 0);
  EXPECT_EQ(pixel(321, 100), 0);
  EXPECT_EQ(pixel(300, 91), 0);
  for (auto [x, y] : {std::pair{244, 192}, {355, 192}, {244, 200}, {355, 200}}) EXPECT_EQ(pixel(x, y), 11) << x << "," << y;
  EXPECT_EQ(pixel(243, 192), 0);
  EXPECT_EQ(pixel(356, 200), 0);

  // "9:05" is 32 pixels wide from x = 284, in rows 92..99; "Mo 05.01.2026"
  // 104 pixels from x = 248.
  const Pixels timeInk = pixelsOfColour({280, 92, 320, 100}, 1);
  ASSERT_GT(timeInk.size(), 20u);
  for (auto [x, y] : timeInk) {
    EXPECT_TRUE(x >= 284 && x <= 315 && y <= 99) << x << "," << y;
  }
  const Pixels dateInk = pixelsOfColour({244, 192, 355, 200}, 2);
  ASSERT_GT(dateInk.size(), 60u);
  for (auto [x, y] : dateInk) {
    EXPECT_TRUE(x >= 248 && x <= 351 && y <= 199) << x << "," << y;
  }
}

TEST_F(ClockTest, TextDrawingKeepsTheCallersDrawState) {
  auto& draw = device::dev().draw;
  draw = {9, 2, 2, 0, 2};
  toolkit_.drawStateSlots[0] = {3, 1, 0, 1, 1};
  showTime(580, 53, 0, 14);
  EXPECT_EQ(draw.textColour, 9);
  EXPECT_EQ(draw.font, 2);
  EXPECT_EQ(draw.sizeMode, 2);
  EXPECT_EQ(draw.horizontalAlign, 0);
  EXPECT_EQ(draw.verticalAlign, 2);
  EXPECT_EQ(toolkit_.drawStateSlots[0].textColour, 3);  // the widgets' slot is untouched
  EXPECT_EQ(toolkit_.drawStateSlots[1].textColour, 9);
}

TEST_F(ClockTest, DisplaysAcceptOnlyTheirRanges) {
  struct Case {
    const char* name;
    void (*show)();
    bool accepted;
  } cases[] = {
      {"time x 19", [] { showTime(19, 53, 0, 14); }, false},
      {"time x 20", [] { showTime(20, 53, 0, 14); }, true},
      {"time x 619", [] { showTime(619, 53, 0, 14); }, true},
      {"time x 620", [] { showTime(620, 53, 0, 14); }, false},
      {"time y 10", [] { showTime(580, 10, 0, 14); }, false},
      {"time y 469", [] { showTime(580, 469, 0, 14); }, true},
      {"time y 470", [] { showTime(580, 470, 0, 14); }, false},
      {"time ink 16", [] { showTime(580, 53, 16, 14); }, false},
      {"time paper 16", [] { showTime(580, 53, 0, 16); }, false},
      {"date x 55", [] { showDate(55, 69, 0, 14); }, false},
      {"date x 56", [] { showDate(56, 69, 0, 14); }, true},
      {"date x 584", [] { showDate(584, 69, 0, 14); }, true},
      {"date x 585", [] { showDate(585, 69, 0, 14); }, false},
      {"date y 11", [] { showDate(580, 11, 0, 15); }, true},
      {"date paper 16", [] { showDate(580, 69, 0, 16); }, false},
      {"dial centre x 15", [] { showAnalogClock(15, 25, 15, 4, 14); }, false},
      {"dial centre x 16", [] { showAnalogClock(16, 25, 15, 4, 14); }, true},
      {"dial right edge 639", [] { showAnalogClock(624, 25, 15, 4, 14); }, true},
      {"dial right edge 640", [] { showAnalogClock(625, 25, 15, 4, 14); }, false},
      {"dial centre y 15", [] { showAnalogClock(580, 15, 15, 4, 14); }, false},
      {"dial bottom edge 479", [] { showAnalogClock(580, 464, 15, 4, 14); }, true},
      {"dial bottom edge 480", [] { showAnalogClock(580, 465, 15, 4, 14); }, false},
      {"dial hand colour 16", [] { showAnalogClock(580, 25, 15, 16, 14); }, false},
      {"dial face colour 16", [] { showAnalogClock(580, 25, 15, 4, 16); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetClock();
    c.show();
    const Clock& clock = toolkit_.clock;
    EXPECT_EQ(clock.timeOn + clock.dateOn + clock.dialOn, c.accepted ? 1 : 0);
    if (!c.accepted) {
      EXPECT_EQ(clock.timeX + clock.dateX + clock.centreX + clock.radius, 0);
    }
  }
}

TEST_F(ClockTest, RefusedValuesStillUpdateTheClock) {
  showTime(580, 53, 0, 14);
  advance(kMinute);
  showAnalogClock(10, 25, 15, kHand, kFace);
  EXPECT_EQ(std::string(toolkit_.clock.lastTime.data()), "9:06");
  EXPECT_EQ(toolkit_.clock.dialOn, 0);
}

TEST_F(ClockTest, HandsAtThreeOClock) {
  runTo(2026, 1, 6, 3, 0);
  showMainDial();
  const Clock& c = toolkit_.clock;
  EXPECT_EQ(c.hourEndX, 587);
  EXPECT_EQ(c.hourEndY, 25);
  EXPECT_EQ(c.minuteEndX, 580);
  EXPECT_EQ(c.minuteEndY, 13);
  EXPECT_EQ(pixelsOfColour({570, 5, 590, 23}, kHand), (Pixels{{580, 13}, {580, 14}, {580, 15}, {580, 16}, {580, 17},
                                                              {580, 18}, {580, 19}, {580, 20}, {580, 21}, {580, 22},
                                                              {580, 23}}));
  EXPECT_EQ(pixelsOfColour({582, 20, 595, 30}, kHand), (Pixels{{582, 25}, {583, 25}, {584, 25}, {585, 25}, {586, 25},
                                                               {587, 25}}));
  // The hub: a circle of radius 1 around the centre.
  for (auto [x, y] : {std::pair{579, 25}, {581, 25}, {580, 26}, {580, 24}}) EXPECT_EQ(pixel(x, y), kHand);
}

TEST_F(ClockTest, HandEnds) {
  struct Case {
    uint8_t hour, minute;
    uint16_t minuteX, minuteY, hourX, hourY;
  } cases[] = {
      {2, 0, 580, 13, 586, 22},   // 25 - 3.5 rounds up to 22
      {4, 15, 592, 25, 586, 29},  // H = 4.25: 580 + 7 sin 127.5°, 25 - 7 cos 127.5°
      {5, 30, 580, 37, 582, 32},
      {6, 0, 580, 13, 580, 32},   // on the axis
      {7, 45, 568, 25, 574, 29},
      {8, 0, 580, 13, 574, 29},   // 25 + 3.5 rounds up to 29
      {13, 10, 590, 19, 584, 19},  // the afternoon folds onto the same dial
      {21, 0, 580, 13, 573, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << unsigned(c.hour) << ":" << unsigned(c.minute));
    runTo(2026, 1, 6, c.hour, c.minute);
    forgetClock();
    showMainDial();
    const Clock& k = toolkit_.clock;
    EXPECT_EQ(k.minuteEndX, c.minuteX);
    EXPECT_EQ(k.minuteEndY, c.minuteY);
    EXPECT_EQ(k.hourEndX, c.hourX);
    EXPECT_EQ(k.hourEndY, c.hourY);
    EXPECT_EQ(pixel(c.minuteX, c.minuteY), kHand);
    EXPECT_EQ(pixel(c.hourX, c.hourY), kHand);
  }
}

TEST_F(ClockTest, HorizontalMinuteHandIsOneUnbrokenRow) {
  runTo(2026, 1, 6, 3, 45);
  showMainDial();
  EXPECT_EQ(pixelsOfColour({560, 25, 578, 25}, kHand).size(), 11u);  // 568..578
  EXPECT_EQ(pixel(567, 25), kFace);
}

// The old minute hand is erased only when its end lies less than 4 pixels
// from the new one in both axes: one or two minutes later, not three.
TEST_F(ClockTest, OldMinuteHandErasedOnlyWhenClose) {
  struct Case {
    uint8_t hour;
    uint64_t minutesLater;
    bool erased;
  } cases[] = {{3, 1, true}, {4, 2, true}, {5, 3, false}, {6, 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutesLater);
    runTo(2026, 1, 6, c.hour, 0);
    forgetClock();
    showMainDial();
    advance(c.minutesLater * kMinute);
    updateClock();
    EXPECT_EQ(pixel(580, 13), c.erased ? kFace : kHand);
  }
}

// At 12:00 the hands overlap; erasing the old minute hand takes part of the
// hour hand with it, so the hour hand is drawn again although its end stays.
TEST_F(ClockTest, HourHandRedrawnWithTheMinuteHand) {
  runTo(2026, 1, 6, 12, 0);
  showMainDial();
  EXPECT_EQ(toolkit_.clock.hourEndY, 18);
  advance(kMinute);
  updateClock();
  EXPECT_EQ(toolkit_.clock.hourEndX, 580);
  EXPECT_EQ(toolkit_.clock.hourEndY, 18);
  for (uint16_t y = 18; y <= 25; ++y) EXPECT_EQ(pixel(580, y), kHand) << y;
}

TEST_F(ClockTest, DrawsOnlyWhenSomethingChanged) {
  runTo(2026, 1, 6, 3, 0);
  showTime(580, 53, 0, 14);
  showDate(580, 69, 0, 14);
  showMainDial();
  const uint64_t generation = machine_.pictureGeneration();
  advance(59'000'000);  // 3:00:59
  updateClock();
  EXPECT_EQ(machine_.pictureGeneration(), generation);
  advance(1'000'000);
  updateClock();
  EXPECT_NE(machine_.pictureGeneration(), generation);
  EXPECT_EQ(std::string(toolkit_.clock.lastTime.data()), "3:01");
  EXPECT_EQ(pixel(580, 13), kFace);  // the old minute hand went at the minute
  EXPECT_EQ(toolkit_.clock.minuteEndX, 581);
  const uint64_t next = machine_.pictureGeneration();
  updateClock();
  EXPECT_EQ(machine_.pictureGeneration(), next);
}

TEST_F(ClockTest, DateRedrawnWhenTheDayChanges) {
  runTo(2026, 1, 5, 23, 59);
  showDate(580, 69, 0, 14);
  EXPECT_EQ(std::string(toolkit_.clock.lastDate.data()), "Mo 05.01.2026");
  advance(kMinute);
  updateClock();
  EXPECT_EQ(std::string(toolkit_.clock.lastDate.data()), "Di 06.01.2026");
}

// After forgetMinuteHand both hands are drawn afresh: the old minute hand is
// not erased, the old hour hand is.
TEST_F(ClockTest, ForgetMinuteHand) {
  runTo(2026, 1, 6, 3, 0);
  showMainDial();
  advance(30 * kMinute);  // 3:30: minute end (580, 37), hour end (587, 27)
  forgetMinuteHand();
  EXPECT_EQ(toolkit_.clock.minuteEndX, 0);
  EXPECT_EQ(toolkit_.clock.minuteEndY, 0);
  updateClock();
  EXPECT_EQ(pixel(580, 13), kHand);  // the old minute hand stays
  EXPECT_EQ(pixel(586, 25), kFace);  // the old hour hand is gone
  EXPECT_EQ(pixel(580, 37), kHand);
  EXPECT_EQ(pixel(587, 27), kHand);
}

TEST_F(ClockTest, EraseClockHandsLeavesTheFace) {
  runTo(2026, 1, 6, 3, 0);
  showMainDial();
  eraseClockHands();
  EXPECT_EQ(pixelsOfColour({582, 10, 595, 30}, kHand), Pixels{});
  EXPECT_EQ(pixelsOfColour({575, 5, 585, 23}, kHand), Pixels{});
  EXPECT_EQ(pixel(579, 25), kHand);  // the hub is not a hand
  // Nothing remembered, nothing drawn: no line to (0, 0).
  forgetClock();
  const uint64_t generation = machine_.pictureGeneration();
  eraseClockHands();
  EXPECT_EQ(machine_.pictureGeneration(), generation);
}

}  // namespace
}  // namespace tarvo::toolkit
