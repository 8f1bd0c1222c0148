/*
 * Feeds key presses and mouse states into the simulated PC from the host side and checks what
 * readKey and readClick make of them. readKey takes one keystroke from the queue and turns it into
 * a single value, with 0 both for keys without a value and for an empty queue. readClick takes
 * nothing from a queue: it looks at the current buttons and position and asks the window services
 * which key belongs there.
 */
#include "device/keyboard.h"

#include <functional>
#include <vector>

#include "device/display.h"
#include "devicetest.h"
#include "platform/keyboard.h"
#include "platform/mousedriver.h"

namespace tarvo::device {
namespace {

using platform::Keyboard;
using platform::ScanKey;

class KeyboardTest : public DeviceTest {
 protected:
  void SetUp() override { enterGraphicsMode(); }
  Keyboard& keyboard() { return machine_.keyboard(); }
};

void tap(Keyboard& k, ScanKey key) {
  k.hostKeyDown(key);
  k.hostKeyUp(key);
}

// The modifier goes down first and is released last, so it is held for the whole tap.
void withModifier(Keyboard& k, ScanKey modifier, ScanKey key) {
  k.hostKeyDown(modifier);
  tap(k, key);
  k.hostKeyUp(modifier);
}

TEST_F(KeyboardTest, ReadKeyGivesKeyValues) {
  constexpr ScanKey kShift{0x2A}, kAlt{0x38}, kCtrl{0x1D};
  struct Case {
    const char* name;
    std::function<void(Keyboard&)> press;
    // Function keys count up from 160: F10 has scan code 0x44, nine above F1 at 0x3B, hence 169.
    // Values are not unique, as Ctrl+P and cursor right both give 16.
    uint16_t value;
  } cases[] = {
      {"F1", [](Keyboard& k) { tap(k, {0x3B}); }, 160},
      {"F10", [](Keyboard& k) { tap(k, {0x44}); }, 169},
      {"Enter", [](Keyboard& k) { tap(k, {0x1C}); }, 13},
      {"Esc", [](Keyboard& k) { tap(k, {0x01}); }, 27},
      {"a umlaut", [](Keyboard& k) { k.hostType(0x84); }, 0x84},
      {"Ctrl+P", [=](Keyboard& k) { withModifier(k, kCtrl, {0x19}); }, 16},
      {"cursor up", [](Keyboard& k) { tap(k, {0x48, true}); }, 30},
      {"cursor up on the keypad", [](Keyboard& k) { tap(k, {0x48}); }, 30},
      {"cursor down", [](Keyboard& k) { tap(k, {0x50, true}); }, 31},
      {"cursor right", [](Keyboard& k) { tap(k, {0x4D, true}); }, 16},
      {"cursor left", [](Keyboard& k) { tap(k, {0x4B, true}); }, 17},
      {"Del", [](Keyboard& k) { tap(k, {0x53, true}); }, 18},
      {"Ins", [](Keyboard& k) { tap(k, {0x52, true}); }, 22},
      {"Home", [](Keyboard& k) { tap(k, {0x47, true}); }, 23},
      {"End", [](Keyboard& k) { tap(k, {0x4F, true}); }, 26},
      {"Shift+Tab", [=](Keyboard& k) { withModifier(k, kShift, {0x0F}); }, 0},
      {"Alt+A", [=](Keyboard& k) { withModifier(k, kAlt, {0x1E}); }, 0},
      {"Page Up", [](Keyboard& k) { tap(k, {0x49, true}); }, 0},
      {"Page Down", [](Keyboard& k) { tap(k, {0x51, true}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.press(keyboard());
    // The extra x tells a key worth 0 from an empty queue. If readKey left the first key behind or
    // took too much, the second read would not return x.
    keyboard().hostType('x');
    // One read takes exactly the one keystroke, a key value of 0 included.
    EXPECT_EQ(readKey(), c.value);
    EXPECT_EQ(readKey(), 'x');
    EXPECT_EQ(readKey(), 0);
  }
}

TEST_F(KeyboardTest, ReadClickAsksTheZonesOnlyWhileTheLeftButtonIsDown) {
  struct Zones final : WindowServices {
    std::vector<std::pair<uint16_t, uint16_t>> asked;
    uint8_t zoneKeyAt(uint16_t x, uint16_t y) override {
      asked.emplace_back(x, y);
      // The right and bottom edges are exclusive: x = 199 is inside and x = 200 is not, as the
      // cases below check.
      return x >= 100 && x < 200 && y >= 50 && y < 60 ? 'K' : 0;
    }
  } zones;
  device_.windowServices = &zones;
  struct Case {
    const char* name;
    // In the buttons, bit 0 is the left one and bit 1 the right one, so 3 means both are down.
    uint16_t x, y, buttons;
    uint16_t value;
    bool asked;
  } cases[] = {
      {"left down on the zone", 150, 55, 1, 'K', true},
      {"left and right down on the zone", 199, 50, 3, 'K', true},
      {"left down beside the zone", 200, 55, 1, 0, true},
      {"no button on the zone", 150, 55, 0, 0, false},
      {"right button only on the zone", 150, 55, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is shared by all rows, so it has to be emptied for the counts below to hold.
    zones.asked.clear();
    machine_.mouse().hostPlacePointer(c.x, c.y);
    machine_.mouse().hostButtons(c.buttons);
    EXPECT_EQ(readClick(), c.value);
    EXPECT_EQ(readClick(), c.value) << "reported again while held";
    if (c.asked) {
      // One question for each of the two reads: the answer is not remembered while the button
      // stays down.
      ASSERT_EQ(zones.asked.size(), 2u);
      EXPECT_EQ(zones.asked[0], std::make_pair(c.x, c.y));
    } else {
      // A result of 0 alone would not show this, since a spot beside the zone gives 0 too.
      EXPECT_TRUE(zones.asked.empty());
    }
  }
}

}  // namespace
}  // namespace tarvo::device
