#include "toolkit/clock.h"

#include <cmath>
#include <utility>

#include "device/device.h"
#include "device/draw.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/text.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "platform/messages.h"

namespace tarvo::toolkit {

namespace {

constexpr const char* kWeekdays[7] = {platform::N_("So"), platform::N_("Mo"), platform::N_("Di"), platform::N_("Mi"),
                                        platform::N_("Do"), platform::N_("Fr"), platform::N_("Sa")};
constexpr double kPi = 3.14159265358979323846;

// A zero-terminated text of at most N - 1 characters; what does not fit is
// cut off (DOS keeps every field in range, so nothing ever is).
template <size_t N>
struct Text {
  std::array<char, N> chars{};
  size_t length = 0;
  Text& put(char c) {
    if (length + 1 < N) chars[length++] = c;
    return *this;
  }
  Text& put(const char* s) {
    while (*s) put(*s++);
    return *this;
  }
  // Decimal, with leading zeros up to `digits`.
  Text& number(unsigned value, unsigned digits) {
    char reversed[10];
    unsigned n = 0;
    do {
      reversed[n++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0 || n < digits);
    while (n > 0) put(reversed[--n]);
    return *this;
  }
};

struct Point {
  uint16_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

uint16_t distance(uint16_t a, uint16_t b) { return a > b ? uint16_t(a - b) : uint16_t(b - a); }

// The end of a hand of `length` pixels at `degrees` clockwise from twelve;
// the rounding is of the whole coordinate, so a half (the hour hand at two
// o'clock ends 3.5 pixels above the centre) goes downwards on the screen.
Point handEnd(double degrees, uint16_t length) {
  const Clock& c = tk().clock;
  const double radians = degrees * kPi / 180;
  return {uint16_t(device::roundHalfUp(c.centreX + length * std::sin(radians))),
          uint16_t(device::roundHalfUp(c.centreY - length * std::cos(radians)))};
}

// A hand from the centre to `end`, its end points ordered by y, then x: a
// vertical hand as a run, a horizontal one longer than 8 pixels as a span,
// any other as a line.
void drawHand(Point end, uint16_t colour) {
  const Clock& c = tk().clock;
  Point a{c.centreX, c.centreY}, b = end;
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
  device::hidePointer();
  if (a.x == b.x) device::drawRunRaw(a.x, a.y, b.y, colour);
  else if (a.y == b.y && uint16_t(b.x - a.x) > 8) device::drawSpanRaw(a.x, a.y, b.x, colour);
  else device::drawLineRaw(a.x, a.y, b.x, b.y, colour);
  device::showPointer();
}

void drawHub() {
  const Clock& c = tk().clock;
  device::hidePointer();
  device::drawCircleRaw(c.centreX, c.centreY, 1, c.handColour);
  device::showPointer();
}

// One text display: a paper-coloured box of the text's extent, then the
// 8 x 8 text centred on x, standing on y.
void drawClockText(uint16_t x, uint16_t y, uint16_t ink, uint16_t paper, uint16_t leftExtent, uint16_t rightExtent,
                   const char* text) {
  saveDrawState(2);
  device::setFont(0, 0);
  device::setTextAlign(1, 0);
  device::setTextColour(ink);
  device::hidePointer();
  device::fillBoxRaw(uint16_t(x - leftExtent), uint16_t(y - 8), uint16_t(x + rightExtent), y, paper);
  device::showPointer();
  device::drawText(x, y, text);
  restoreDrawState(2);
}

}  // namespace

void showTime(uint16_t x, uint16_t y, uint16_t ink, uint16_t paper) {
  if (x > 19 && x < 620 && y > 10 && y < 470 && ink < 16 && paper < 16) {
    Clock& c = tk().clock;
    c.timeX = x, c.timeY = y, c.timeInk = ink, c.timePaper = paper;
    c.timeOn = 1;
  }
  updateClock();
}

void showDate(uint16_t x, uint16_t y, uint16_t ink, uint16_t paper) {
  if (x > 55 && x < 585 && y > 10 && y < 470 && ink < 16 && paper < 16) {
    Clock& c = tk().clock;
    c.dateX = x, c.dateY = y, c.dateInk = ink, c.datePaper = paper;
    c.dateOn = 1;
  }
  updateClock();
}

void showAnalogClock(uint16_t centreX, uint16_t centreY, uint16_t radius, uint16_t handColour, uint16_t faceColour) {
  if (radius < centreX && uint16_t(centreX + radius) < 640 && radius < centreY && uint16_t(centreY + radius) < 480 &&
      handColour < 16 && faceColour < 16) {
    Clock& c = tk().clock;
    c.centreX = centreX, c.centreY = centreY, c.radius = radius;
    c.handColour = handColour, c.faceColour = faceColour;
    c.dialOn = 1;
  }
  updateClock();
}

namespace {

// The texts and hand ends for the last time read: each pass reads the time,
// and they change only with its minute.
struct Computed {
  device::DateTimeInfo time{};
  bool textsValid = false;
  Text<7> timeText;
  Text<17> dateText;
  const char* weekday = nullptr;  // the language's name of the day in dateText
  uint16_t centreX = 0, centreY = 0, radius = 0, hour = 0, minute = 0;
  bool handsValid = false;
  Point minuteEnd, hourEnd;
};
Computed computed;

bool sameTime(const device::DateTimeInfo& a, const device::DateTimeInfo& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday &&
         a.hour == b.hour && a.minute == b.minute;
}

}  // namespace

void updateClock() {
  Clock& c = tk().clock;
  device::readDate();
  device::readTime();
  const device::DateTimeInfo& now = device::dev().machine.dateTime;

  const char* weekday = platform::tr(kWeekdays[now.weekday % 7]);
  if (!computed.textsValid || !sameTime(now, computed.time) || weekday != computed.weekday) {
    computed.time = now;
    computed.weekday = weekday;
    computed.textsValid = true;
    Text<7> time;
    time.number(now.hour, 1).put(':').number(now.minute, 2);
    Text<17> date;
    date.put(weekday).put(' ').number(now.day, 2).put('.').number(now.month, 2).put('.');
    date.number(now.year, 1);
    computed.timeText = time;
    computed.dateText = date;
  }
  const Text<7>& time = computed.timeText;
  const Text<17>& date = computed.dateText;

  // The texts and the remembered ones are zero-filled after their end, so
  // comparing all the bytes compares the texts.
  if (c.timeOn && time.chars != c.lastTime) {
    c.lastTime = time.chars;
    drawClockText(c.timeX, c.timeY, c.timeInk, c.timePaper, 20, 20, time.chars.data());
  }
  if (c.dateOn && date.chars != c.lastDate) {
    c.lastDate = date.chars;
    drawClockText(c.dateX, c.dateY, c.dateInk, c.datePaper, 56, 55, date.chars.data());
  }
  if (!c.dialOn) return;

  const uint16_t minute = now.minute;
  const uint16_t hour = now.hour > 11 ? uint16_t(now.hour - 12) : now.hour;
  if (!computed.handsValid || computed.centreX != c.centreX || computed.centreY != c.centreY ||
      computed.radius != c.radius || computed.hour != hour || computed.minute != minute) {
    computed.handsValid = true;
    computed.centreX = c.centreX, computed.centreY = c.centreY, computed.radius = c.radius;
    computed.hour = hour, computed.minute = minute;
    computed.minuteEnd = handEnd(minute * 6.0, uint16_t(c.radius - 3));
    computed.hourEnd = handEnd((hour + minute / 60.0) * 30, uint16_t(c.radius / 2));
  }
  const Point minuteEnd = computed.minuteEnd;
  bool minuteRedrawn = false;
  if (!(minuteEnd == Point{c.minuteEndX, c.minuteEndY})) {
    // A hand left from long ago (while a window with its own input loop
    // covered the clock) is no longer on the screen, so it is not erased.
    if (distance(c.minuteEndX, minuteEnd.x) < 4 && distance(c.minuteEndY, minuteEnd.y) < 4)
      drawHand({c.minuteEndX, c.minuteEndY}, c.faceColour);
    c.minuteEndX = minuteEnd.x, c.minuteEndY = minuteEnd.y;
    drawHand(minuteEnd, c.handColour);
    drawHub();
    minuteRedrawn = true;
  }

  const Point hourEnd = computed.hourEnd;
  if (minuteRedrawn || !(hourEnd == Point{c.hourEndX, c.hourEndY})) {
    if (c.hourEndX != 0 && c.hourEndY != 0) drawHand({c.hourEndX, c.hourEndY}, c.faceColour);
    c.hourEndX = hourEnd.x, c.hourEndY = hourEnd.y;
    drawHand(hourEnd, c.handColour);
    drawHub();
  }
}

// A hand that is not on the screen (its remembered end marks none) is left alone.
void eraseClockHands() {
  const Clock& c = tk().clock;
  if (c.minuteEndX != 0 || c.minuteEndY != 0) drawHand({c.minuteEndX, c.minuteEndY}, c.faceColour);
  if (c.hourEndX != 0 && c.hourEndY != 0) drawHand({c.hourEndX, c.hourEndY}, c.faceColour);
}

void forgetMinuteHand() {
  Clock& c = tk().clock;
  c.minuteEndX = 0;
  c.minuteEndY = 0;
}

}  // namespace tarvo::toolkit
