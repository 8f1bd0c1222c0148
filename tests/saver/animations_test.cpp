// The animations, watched from timers while they run: each sample reads the
// planes between two steps.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "device/draw.h"
#include "device/text.h"
#include "saverrig.h"

namespace tarvo::saver {
namespace {

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend auto operator<=>(const Point&, const Point&) = default;
};

struct Box {
  int left = 640, top = 480, right = -1, bottom = -1;
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

// Every pixel of colour 1..15, by colour.
std::map<uint8_t, std::vector<Point>> litByColour(const Picture& p) {
  std::map<uint8_t, std::vector<Point>> lit;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (uint8_t c = p.at(x, y)) lit[c].push_back({x, y});
  return lit;
}

// Before the first bounce the end points of the n-th line position are
// P = (5n, 2n) and Q = (3n, 4n); the lines are parallel and about five
// pixels apart, so each end point shows whether its line is on the screen.
TEST(Teppich, BandGrowsToFiftyLinesAndKeepsThatLength) {
  SaverRig rig({}, 1);
  constexpr int kBeforeBounce = 115;
  std::vector<std::pair<int, int>> bands;  // first and last position shown
  rig.every(300 * kMillisecond, 5 * kMillisecond, [&] {
    if (!rig.parked() || rig.colourAt(5 * kBeforeBounce, 2 * kBeforeBounce) != 0) return;
    std::vector<int> shown;
    for (int n = 0; n <= kBeforeBounce; ++n) {
      const uint8_t p = rig.colourAt(uint16_t(5 * n), uint16_t(2 * n));
      const uint8_t q = rig.colourAt(uint16_t(3 * n), uint16_t(4 * n));
      ASSERT_EQ(p, q) << "position " << n;
      ASSERT_TRUE(p == 0 || p == 1) << "position " << n;
      if (p) shown.push_back(n);
    }
    if (shown.empty()) return;
    ASSERT_EQ(shown.back() - shown.front() + 1, int(shown.size())) << "a gap in the band";
    bands.emplace_back(shown.front(), shown.back());
  });

  rig.runSaver(2500 * kMillisecond);

  ASSERT_FALSE(bands.empty());
  // The 50 positions computed before the first step were drawn in colour 0.
  std::set<int> lengths;
  for (auto [first, last] : bands) {
    EXPECT_EQ(first, std::max(50, last - 49)) << first << ".." << last;
    lengths.insert(last - first + 1);
  }
  // Every length from 1 to 50 was seen, and none above.
  EXPECT_EQ(lengths.size(), 50u);
  EXPECT_EQ(*lengths.begin(), 1);
  EXPECT_EQ(*lengths.rbegin(), 50);
  EXPECT_GT(bands.back().second, 100);
}

TEST(Teppich, ColourStepsEveryFourSecondsFromOneToSevenAndBack) {
  SaverRig rig({}, 1);
  std::vector<std::pair<uint64_t, std::set<uint8_t>>> samples;
  const uint64_t start = rig.pc().now();
  rig.every(300 * kMillisecond, 100 * kMillisecond, [&] {
    if (!rig.parked()) return;
    std::set<uint8_t> colours;
    for (const auto& [colour, pixels] : litByColour(rig.picture())) colours.insert(colour);
    if (!colours.empty()) samples.emplace_back(rig.pc().now(), colours);
  });

  rig.runSaver(30 * kSecond);

  // Each sample shows the band in one colour or in two that follow each
  // other; the newest colour walks 1, 2, ..., 7, 1.
  auto next = [](uint8_t c) { return uint8_t(c == 7 ? 1 : c + 1); };
  std::vector<std::pair<uint8_t, uint64_t>> changes;  // newest colour, first seen
  for (const auto& [time, colours] : samples) {
    ASSERT_LE(colours.size(), 2u);
    uint8_t newest = *colours.begin();
    if (colours.size() == 2) {
      const uint8_t a = *colours.begin(), b = *colours.rbegin();
      ASSERT_TRUE(next(a) == b || next(b) == a) << int(a) << " with " << int(b);
      newest = next(a) == b ? b : a;
    }
    if (changes.empty() || changes.back().first != newest) changes.emplace_back(newest, time);
  }
  const std::vector<uint8_t> expected{1, 2, 3, 4, 5, 6, 7, 1};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i].first, expected[i]);
  // The timer counts the clock's whole seconds, so the first step comes 3 to
  // 4 seconds after the animation starts (about 0.6 s after the saver);
  // later ones 4 seconds apart, to a sample.
  const uint64_t first = changes[1].second - start;
  EXPECT_GE(first, 3500 * kMillisecond);
  EXPECT_LE(first, 4700 * kMillisecond);
  for (size_t i = 2; i < changes.size(); ++i) {
    const uint64_t gap = changes[i].second - changes[i - 1].second;
    EXPECT_GE(gap, 3850 * kMillisecond) << i;
    EXPECT_LE(gap, 4150 * kMillisecond) << i;
  }
}

// Samples two at a time, one step apart, while the animation has the screen.
template <typename Check>
void samplePairs(SaverRig& rig, uint64_t period, Check check) {
  auto first = std::make_shared<Picture>();
  rig.every(1 * kSecond, period, [&rig, first, check] {
    rig.afterNextStep([&rig, first, check] {
      if (!rig.parked()) return;
      *first = rig.picture();
      rig.afterNextStep([&rig, first, check] {
        if (rig.parked()) check(*first, rig.picture());
      });
    });
  });
}

// The pixels drawCircleRaw lights for radius 10..39, relative to the centre.
std::map<int, std::set<Point>> circleShapes() {
  SaverRig scratch;
  std::map<int, std::set<Point>> shapes;
  for (int r = 10; r <= 39; ++r) {
    device::fillBoxRaw(200, 140, 440, 340, 0);
    device::drawCircleRaw(320, 240, uint16_t(r), 1);
    const Picture p = scratch.picture();
    for (int y = 140; y <= 340; ++y)
      for (int x = 200; x <= 440; ++x)
        if (p.at(x, y)) shapes[r].insert({x - 320, y - 240});
  }
  return shapes;
}

struct Circle {
  Point centre;
  int radius = 0;
};

// The circle whose outline holds every pixel given and of which at least
// four fifths are lit: the others may have been cut away where another
// circle's old place was erased.
std::optional<Circle> circleOf(const std::vector<Point>& pixels, const std::map<int, std::set<Point>>& shapes) {
  Box box;
  for (Point p : pixels) box.add(p.x, p.y);
  const int size = std::max(box.right - box.left, box.bottom - box.top) / 2;
  for (int r = size - 1; r <= size + 1; ++r) {
    auto shape = shapes.find(r);
    if (shape == shapes.end()) continue;
    for (int cy = (box.top + box.bottom) / 2 - 2; cy <= (box.top + box.bottom) / 2 + 2; ++cy)
      for (int cx = (box.left + box.right) / 2 - 2; cx <= (box.left + box.right) / 2 + 2; ++cx) {
        const bool inside = std::all_of(pixels.begin(), pixels.end(), [&](Point p) {
          return shape->second.count({p.x - cx, p.y - cy}) != 0;
        });
        if (inside && pixels.size() * 5 >= shape->second.size() * 4) return Circle{{cx, cy}, r};
      }
  }
  return std::nullopt;
}

// Circle 0 is drawn in colour 0, so the 15 of colours 1..15 are seen, each
// inside the limits its bounce keeps it in, each moving by at most 4 pixels
// a step on either axis.
TEST(Kreise, FifteenCirclesBounceInsideTheScreen) {
  const std::map<int, std::set<Point>> shapes = circleShapes();
  SaverRig rig({}, 2);
  int pairs = 0;
  std::set<std::pair<uint8_t, int>> turns;  // colour and axis of a speed that changed sign
  std::map<std::pair<uint8_t, int>, int> lastDirection;
  samplePairs(rig, 250 * kMillisecond, [&](const Picture& a, const Picture& b) {
    ++pairs;
    const auto before = litByColour(a), after = litByColour(b);
    ASSERT_EQ(before.size(), 15u);
    ASSERT_EQ(after.size(), 15u);
    for (uint8_t colour = 1; colour <= 15; ++colour) {
      ASSERT_TRUE(before.count(colour) && after.count(colour)) << int(colour);
      const std::optional<Circle> was = circleOf(before.at(colour), shapes);
      const std::optional<Circle> is = circleOf(after.at(colour), shapes);
      ASSERT_TRUE(was && is) << "colour " << int(colour);
      ASSERT_EQ(was->radius, is->radius);
      const int r = is->radius;
      ASSERT_GE(is->centre.x, r + 1);
      ASSERT_LE(is->centre.x, 638 - r);
      ASSERT_GE(is->centre.y, r + 1);
      ASSERT_LE(is->centre.y, 478 - r);
      const int moves[2] = {is->centre.x - was->centre.x, is->centre.y - was->centre.y};
      for (int axis = 0; axis < 2; ++axis) {
        ASSERT_LE(std::abs(moves[axis]), 4) << int(colour);
        if (moves[axis] == 0) continue;
        const int direction = moves[axis] > 0 ? 1 : -1;
        auto [it, fresh] = lastDirection.try_emplace({colour, axis}, direction);
        if (!fresh && it->second != direction) turns.insert({colour, axis});
        it->second = direction;
      }
    }
  });

  rig.runSaver(15 * kSecond);

  EXPECT_GE(pairs, 40);
  EXPECT_GE(turns.size(), 10u);
}

// Every star seen after a step was seen one step before, 1 to 4 pixels
// further right in the same row and colour, or it has wrapped from the left
// edge to x = 639. A star may have been hidden in the first sample where
// another one's old place was erased; then a star stood within 4 pixels.
TEST(Sterne, StarsDriftLeftByTheirSpeedAndWrap) {
  SaverRig rig({}, 3);
  int pairs = 0, wraps = 0, hidden = 0;
  samplePairs(rig, 200 * kMillisecond, [&](const Picture& a, const Picture& b) {
    ++pairs;
    int stars = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint8_t c = b.at(x, y);
        if (c == 0) continue;
        ++stars;
        bool came = false, wrapped = false, neighbour = false;
        for (int s = 1; s <= 4; ++s) came |= x + s < 640 && a.at(x + s, y) == c;
        for (int old = 0; old < 4; ++old) wrapped |= x == 639 && a.at(old, y) == c;
        for (int n = std::max(0, x - 4); n <= std::min(639, x + 4); ++n) neighbour |= a.at(n, y) != 0;
        if (wrapped && !came) ++wraps;
        if (!came && !wrapped) {
          ASSERT_TRUE(neighbour) << x << "," << y;
          ++hidden;
        }
      }
    ASSERT_GE(stars, 50);
    ASSERT_LE(stars, 100);
    ASSERT_NE(a.index, b.index);
  });

  rig.runSaver(10 * kSecond);

  EXPECT_GE(pairs, 40);
  EXPECT_GE(wraps, 1);
  EXPECT_LE(hidden, pairs / 4);
}

// The clock at 9:05: a yellow face with dark grey rings, black marks at the
// four axes, red hands from the centre to the minute and the hour. Returns
// the centre of the one place on the screen that shows it.
std::optional<Point> findClock(const Picture& p) {
  std::optional<Point> found;
  for (int y = 61; y < 480 - 61; ++y)
    for (int x = 61; x < 640 - 61; ++x) {
      if (p.at(x, y) != 4) continue;
      const bool face = p.at(x, y + 30) == 14 && p.at(x - 30, y + 30) == 14 && p.at(x + 30, y + 30) == 14;
      const bool rings = p.at(x + 61, y) == 8 && p.at(x - 61, y) == 8 && p.at(x, y + 61) == 8 &&
                         p.at(x, y - 61) == 8 && p.at(x + 62, y) == 8;
      const bool marks = p.at(x + 55, y) == 0 && p.at(x - 55, y) == 0 && p.at(x, y + 55) == 0 &&
                         p.at(x, y - 55) == 0 && p.at(x, y - 50) == 14;
      // 9:05: the minute hand ends at 30 degrees, the hour hand at 272.5.
      const bool hands = p.at(x + 29, y - 49) == 4 && p.at(x - 30, y - 1) == 4;
      if (face && rings && marks && hands) {
        if (found) return std::nullopt;
        found = Point{x, y};
      }
    }
  return found;
}

TEST(Uhr, ShowsTheTimeAndWandersInsideItsLimits) {
  SaverRig rig({}, 4);
  int pairs = 0;
  std::set<std::pair<int, int>> directions;  // horizontal and vertical steps seen
  samplePairs(rig, 250 * kMillisecond, [&](const Picture& a, const Picture& b) {
    ++pairs;
    const std::optional<Point> was = findClock(a), is = findClock(b);
    ASSERT_TRUE(was && is);
    for (Point c : {*was, *is}) {
      ASSERT_GE(c.x, 64);
      ASSERT_LE(c.x, 575);
      ASSERT_GE(c.y, 64);
      ASSERT_LE(c.y, 415);
    }
    const int dx = is->x - was->x, dy = is->y - was->y;
    ASSERT_LE(std::abs(dx), 1);
    ASSERT_LE(std::abs(dy), 1);
    directions.insert({dx, dy});
  });

  rig.runSaver(40 * kSecond);

  EXPECT_GE(pairs, 150);
  // Both speeds turned at a limit at least once.
  bool left = false, right = false, up = false, down = false;
  for (auto [dx, dy] : directions) {
    left |= dx < 0, right |= dx > 0, up |= dy < 0, down |= dy > 0;
  }
  EXPECT_TRUE(left && right && up && down);
}

// The two strings in colour 4 centred on (x, y), the initials two pixels
// higher, as the device draws them: the lit pixels relative to (x, y).
std::vector<Point> logoShape() {
  SaverRig rig;
  device::fillBoxRaw(0, 0, 639, 479, 0);
  device::setTextAlign(1, 1);
  device::setTextColour(4);
  device::setFont(0, 2);
  device::drawText(320, 240, " ARVO EN\x9A  V1.2b");
  device::setFont(2, 2);
  device::drawText(320, 238, "T    M          ");
  std::vector<Point> shape;
  const Picture p = rig.picture();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (p.at(x, y) == 4) shape.push_back({x - 320, y - 240});
  return shape;
}

TEST(Logo, BouncesDiagonallyInsideItsLimits) {
  const std::vector<Point> shape = logoShape();
  ASSERT_FALSE(shape.empty());
  Box extent;
  for (Point p : shape) extent.add(p.x, p.y);

  SaverRig rig({}, 5);
  // Where the logo stands: only colour 4 is lit, exactly in its shape (cut
  // at the bottom of the screen).
  auto place = [&](const Picture& p) -> std::optional<Point> {
    std::set<Point> lit;
    Box box;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (uint8_t c = p.at(x, y)) {
          if (c != 4) return std::nullopt;
          lit.insert({x, y});
          box.add(x, y);
        }
    const Point at{box.left - extent.left, box.top - extent.top};
    std::set<Point> expected;
    for (Point s : shape)
      if (at.y + s.y < 480) expected.insert({at.x + s.x, at.y + s.y});
    if (lit != expected) return std::nullopt;
    return at;
  };
  int pairs = 0;
  std::set<std::pair<int, int>> directions;
  samplePairs(rig, 250 * kMillisecond, [&](const Picture& a, const Picture& b) {
    ++pairs;
    const std::optional<Point> was = place(a), is = place(b);
    ASSERT_TRUE(was && is);
    for (Point c : {*was, *is}) {
      ASSERT_GE(c.x, 129);
      ASSERT_LE(c.x, 511);
      ASSERT_GE(c.y, 20);
      ASSERT_LE(c.y, 470);
    }
    const int dx = is->x - was->x, dy = is->y - was->y;
    ASSERT_LE(std::abs(dx), 1);
    ASSERT_LE(std::abs(dy), 1);
    directions.insert({dx, dy});
  });

  rig.runSaver(25 * kSecond);

  EXPECT_GE(pairs, 90);
  EXPECT_TRUE(directions.count({1, 1}) + directions.count({-1, -1}) + directions.count({1, -1}) +
                  directions.count({-1, 1}) >= 3);
}

}  // namespace
}  // namespace tarvo::saver
