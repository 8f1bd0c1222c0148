/*
 * Opens the network information and broadcast windows on an emulated PC and checks their pixels,
 * their tone and the state they leave behind. Rig builds the machine on a virtual clock over a
 * plain backdrop. Keys, clicks and a screen copy are queued as timers first, because a window call
 * returns only once the window has closed; the timers fire while it waits. Text is judged by
 * drawing the expected string alone through the same device calls and comparing the sets of black
 * pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "device/display.h"
#include "device/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "device/draw.h"
#include "device/netware.h"
#include "device/text.h"
#include "platform/keyboard.h"
#include "platform/mousedriver.h"
#include "platform/netware.h"
#include "platform/speaker.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "utilities/broadcastwindow.h"
#include "utilities/networkinfo.h"

namespace tarvo::utilities {
namespace {

using platform::ScanKey;
using toolkit::Rect;
using Pixels = std::set<std::pair<uint16_t, uint16_t>>;

constexpr ScanKey kEsc{0x01}, kEnter{0x1C}, kF9{0x43};
// Machine time counts microseconds, so every delay handed to the rig is a multiple of this.
constexpr uint64_t kMs = 1'000;
constexpr uint16_t kBackdrop = 9;  // a colour neither window uses

platform::NetWareConfig fileServer() {
  platform::NetWareConfig n;
  n.server = "TARVO-FS1";
  n.version = 311;
  n.connections = 250;
  n.revision = 0;
  n.connection = 1;
  n.user = "SUPERVISOR";
  // The bytes are chosen so that nibbles above 9 show up. The window is expected to add each
  // nibble to '0' without switching to letters: 12 AB 09 F0 reads "12:;09?0", and the application
  // number 00 CE reads "00<>".
  n.serial[0] = 0x12, n.serial[1] = 0xAB, n.serial[2] = 0x09, n.serial[3] = 0xF0;
  n.application[0] = 0x00, n.application[1] = 0xCE;
  return n;
}

platform::MachineConfig withNetWare(std::optional<platform::NetWareConfig> netware) {
  platform::MachineConfig c;
  c.netware = std::move(netware);
  return c;
}

// The smallest rectangle around every pixel that differs from the backdrop.
Rect changedArea(const std::vector<uint8_t>& shot) {
  // Starts inside out so that the first differing pixel sets all four edges. An untouched screen
  // returns this value unchanged, which can't equal a real window's rectangle.
  Rect r{639, 479, 0, 0};
  for (uint16_t y = 0; y < 480; ++y)
    for (uint16_t x = 0; x < 640; ++x)
      if (shot[y * 640 + x] != kBackdrop) {
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x), r.bottom = std::max(r.bottom, y);
      }
  return r;
}

// Both edges of the area are inclusive, as in the rectangles from changedArea.
Pixels black(const std::vector<uint8_t>& shot, Rect area) {
  Pixels ink;
  for (uint16_t y = area.top; y <= area.bottom; ++y)
    for (uint16_t x = area.left; x <= area.right; ++x)
      if (shot[y * 640 + x] == 0) ink.emplace(x, y);
  return ink;
}

// A machine in graphics mode with the base window open over a backdrop of
// one colour, NetWare detected as the start-up does.
class Rig {
 public:
  // The body relies on the scopes below being in force already. The backdrop is filled last, over
  // the base window, so that anything drawn later stands out in changedArea.
  explicit Rig(std::optional<platform::NetWareConfig> netware)
      : machine_(withNetWare(std::move(netware)), platform::Clock::makeVirtual({})), device_(machine_) {
    toolkit::installToolkitHooks();
    device::enterGraphicsMode();
    device::detectNetWare();
    toolkit::openBaseWindow();
    device::fillBoxRaw(0, 0, 639, 479, kBackdrop);
  }

  platform::Machine& machine() { return machine_; }
  toolkit::Toolkit& toolkit() { return toolkit_; }

  void later(uint64_t delay, std::function<void()> what) {
    // The delay counts from the moment of this call, so a callback that calls later() again, as
    // the button release does, gets a time relative to its own firing.
    machine_.scheduleTimer(machine_.now() + delay, std::move(what));
  }
  void tapAt(uint64_t delay, ScanKey key) {
    later(delay, [this, key] {
      machine_.keyboard().hostKeyDown(key);
      machine_.keyboard().hostKeyUp(key);
    });
  }
  // A click in the middle of the OK button.
  void clickOkAt(uint64_t delay) {
    later(delay, [this] {
      // Looked up when the timer fires, since the zone exists only while the window is open.
      // findZone leaves its result in lastLookup, from which the button's centre is taken. A
      // failed assertion leaves just this callback; the time limit in run() then ends the window.
      ASSERT_NE(toolkit::findZone(13), 0);
      const toolkit::HotZone& ok = toolkit_.lastLookup;
      machine_.mouse().hostPlacePointer(uint16_t((ok.left + ok.right) / 2), uint16_t((ok.top + ok.bottom) / 2));
      machine_.mouse().hostButtons(1);
      later(40 * kMs, [this] { machine_.mouse().hostButtons(0); });
    });
  }
  // Runs `window`, taking a copy of the screen after `lookAfter`; a window
  // still open a minute later fails the test instead of hanging it.
  void run(void (*window)(), uint64_t lookAfter) {
    later(lookAfter, [this] { during = screen(); });
    // Shared with the timer below, which stays queued after run() has returned and must still find
    // a valid flag, by then false.
    auto open = std::make_shared<bool>(true);
    later(60'000 * kMs, [this, open] {
      if (*open) machine_.endProgram(99);
    });
    try {
      window();
    } catch (const platform::ProgramExit&) {
      ADD_FAILURE() << "the window did not close";
    }
    *open = false;
  }

  uint8_t colourAt(uint16_t x, uint16_t y) {
    // A screen row takes 80 bytes, and the word holds one byte per plane with the leftmost pixel
    // in bit 7. For x = 10, y = 2 that is offset 161 and bit 5 of each byte, so shifts 5, 13, 21
    // and 29 give colour bits 0 to 3.
    const uint32_t planes = machine_.vga().videoMemory().planes(uint16_t(y * 80 + x / 8));
    uint8_t colour = 0;
    for (unsigned plane = 0; plane < 4; ++plane)
      if ((planes >> (8 * plane + 7 - x % 8)) & 1) colour |= uint8_t(1 << plane);
    return colour;
  }
  std::vector<uint8_t> screen() {
    std::vector<uint8_t> shot;
    for (uint16_t y = 0; y < 480; ++y)
      for (uint16_t x = 0; x < 640; ++x) shot.push_back(colourAt(x, y));
    return shot;
  }
  // The black pixels `text` leaves inside `area` when drawn alone on white
  // in font 1 at (x, y), vertically centred.
  Pixels inkOf(const char* text, uint16_t x, uint16_t y, uint16_t horizontal, Rect area) {
    // Wipes the whole screen and changes the font, colour and alignment, so call it only after the
    // window has closed and `during` is taken. The backdrop is put back at the end for the next
    // window.
    device::fillBoxRaw(0, 0, 639, 479, 15);
    device::setFont(1, 0);
    device::setTextColour(0);
    device::setTextAlign(horizontal, device::align::kCentred);
    device::drawText(x, y, text);
    Pixels ink = black(screen(), area);
    device::fillBoxRaw(0, 0, 639, 479, kBackdrop);
    return ink;
  }

  std::vector<uint8_t> during;  // the screen while the window was open

 private:
  // Order matters: the device is built on the machine, and each scope follows the object it refers
  // to, so that it is also destroyed first.
  platform::Machine machine_;
  device::Device device_;
  device::DeviceScope deviceScope_{device_};
  toolkit::Toolkit toolkit_;
  toolkit::ToolkitScope toolkitScope_{toolkit_};
};

TEST(NetworkInfo, ShowsTheFactsInTheirBoxes) {
  const std::string longName(47, 'W');
  const struct {
    const char* name;
    std::string server, user;
    // In the expected strings a leading digit 0 to 3 turns into A to D and the rest stays: 10
    // reads "B0", while 4 remains "4".
    uint8_t revision;
    const char* revisionShown;
    const char* userShown;
  } cases[] = {
      {"logged in, revision 0", "TARVO-FS1", "SUPERVISOR", 0, "A", "SUPERVISOR"},
      {"not logged in, revision 3", "TARVO-FS1", "", 3, "D", "NOT LOGGED IN"},
      {"revision 4", "FS", "GAST", 4, "4", "GAST"},
      {"revision 10", "FS", "GAST", 10, "B0", "GAST"},
      {"name longer than its box", longName, "GAST", 2, "C", "GAST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::NetWareConfig n = fileServer();
    n.server = c.server, n.user = c.user, n.revision = c.revision;
    Rig rig(n);
    rig.tapAt(500 * kMs, kEnter);
    rig.run(runNetworkInfo, 300 * kMs);
    EXPECT_EQ(changedArea(rig.during), (Rect{120, 160, 520, 320}));

    // Each value as drawn alone: the box's inside holds exactly its ink.
    struct Value {
      uint16_t x, y;
      std::string text;
      Rect inside;
    } values[] = {
        {235, 196, c.server, {231, 188, 499, 204}},   {265, 216, "3.11", {261, 208, 299, 224}},
        {320, 216, "250", {317, 208, 349, 224}},      {235, 236, c.revisionShown, {231, 228, 249, 244}},
        {365, 236, "12:;09?0", {361, 228, 439, 244}}, {365, 256, "00<>", {361, 248, 399, 264}},
        {235, 276, c.userShown, {231, 268, 499, 284}},
    };
    // A name longer than its box runs on over the window's face, up to its edge.
    if (c.server.size() > 33) {
      // At 8 pixels a character from x = 235, 33 characters end at 498, just inside the box; 35
      // end at 514 and a 36th would cross the window's edge at 520.
      values[0].text.resize(35);
      const Rect past{501, 188, 519, 204};
      EXPECT_EQ(black(rig.during, past), rig.inkOf(values[0].text.c_str(), 235, 196, device::align::kLeft, past));
    }
    for (const Value& v : values) {
      SCOPED_TRACE(v.text);
      const Pixels expected = rig.inkOf(v.text.c_str(), v.x, v.y, device::align::kLeft, v.inside);
      // Without this, a value that draws nothing would match an empty box.
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(black(rig.during, v.inside), expected);
    }
  }
}

TEST(NetworkInfo, LeavesTheScreenAndLastLookupAsTheLoopNeedsThem) {
  Rig rig(fileServer());
  const std::vector<uint8_t> before = rig.screen();
  // Enter typed before the window is drawn is discarded; F9 does nothing;
  // the click on OK closes it.
  rig.machine().keyboard().hostKeyDown(kEnter);
  rig.machine().keyboard().hostKeyUp(kEnter);
  rig.tapAt(200 * kMs, kF9);
  rig.clickOkAt(600 * kMs);
  rig.run(runNetworkInfo, 400 * kMs);
  EXPECT_EQ(changedArea(rig.during), (Rect{120, 160, 520, 320})) << "the window was not open after F9";
  EXPECT_EQ(rig.screen(), before);
  EXPECT_EQ(rig.toolkit().windows.dialogOpen, 0);
  // The click on OK filled lastLookup with the button's zone, so these values can only have been
  // set afterwards, on closing.
  EXPECT_EQ(rig.toolkit().lastLookup.left, 100);
  EXPECT_EQ(rig.toolkit().lastLookup.enabled, 0);
  EXPECT_EQ(device::readKey(), 0);
}

TEST(NetworkInfo, WithoutNetworkShowsTheTwoCentredLinesIn120Pixels) {
  Rig rig(std::nullopt);
  rig.tapAt(500 * kMs, kEsc);
  rig.run(runNetworkInfo, 300 * kMs);
  EXPECT_EQ(changedArea(rig.during), (Rect{120, 160, 520, 280}));
  const Rect text{130, 185, 510, 235};
  Pixels expected = rig.inkOf("kein Netzwerk installiert !", 320, 200, device::align::kCentred, text);
  const Pixels second = rig.inkOf("--> LOKAL <--", 320, 220, device::align::kCentred, text);
  // inkOf clears the screen on each call, so the two lines are drawn separately and their pixels
  // joined.
  expected.insert(second.begin(), second.end());
  EXPECT_EQ(black(rig.during, text), expected);
  EXPECT_EQ(rig.toolkit().lastLookup.left, 100);
}

TEST(NetworkWindows, NothingOpensOverADialog) {
  Rig rig(fileServer());
  toolkit::openDialog(200, 200, 300, 300, 3, 1);
  const std::vector<uint8_t> before = rig.screen();
  const uint64_t time = rig.machine().now();
  rig.machine().netware().queueBroadcast("Hallo");
  // A message must really be waiting, or the broadcast window could stay shut for lack of one and
  // not because of the dialog. The unchanged clock and silent speaker further down show that
  // neither call waited or sounded the tone.
  ASSERT_EQ(device::fetchBroadcast(), 1);
  runNetworkInfo();
  runBroadcastWindow();
  EXPECT_EQ(rig.screen(), before);
  EXPECT_EQ(rig.machine().now(), time);
  EXPECT_TRUE(rig.machine().speaker().changes().empty());
}

TEST(BroadcastWindow, FollowsTheMessageLengthAfterTheTone) {
  const struct {
    // The expected width is 10 pixels a character plus 10, centred on x = 320 and at least 320: 31
    // characters just reach that minimum, 32 give 330 (155 to 485) and 57 give 580 (30 to 610).
    size_t length;
    Rect window;
  } cases[] = {
      {1, {160, 160, 480, 250}}, {31, {160, 160, 480, 250}}, {32, {155, 160, 485, 250}}, {57, {30, 160, 610, 250}},
  };
  Rig rig(fileServer());
  platform::Machine& m = rig.machine();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string message;
    for (size_t i = 0; i < c.length; ++i) message += char('A' + i % 26);
    m.netware().queueBroadcast(message);
    ASSERT_EQ(device::fetchBroadcast(), 1);
    // One rig serves all the lengths and the speaker's log keeps growing, so each round looks only
    // at the entries added after this count.
    const size_t changesBefore = m.speaker().changes().size();
    const uint64_t start = m.now();
    // Odd lengths close with Enter and the even one with Esc, which covers both keys. The tap
    // comes after the screen copy at 600 ms.
    rig.tapAt(800 * kMs, c.length % 2 ? kEnter : kEsc);
    rig.run(runBroadcastWindow, 600 * kMs);

    EXPECT_EQ(changedArea(rig.during), c.window);
    const Rect band{uint16_t(c.window.left + 8), 190, uint16_t(c.window.right - 8), 210};
    EXPECT_EQ(black(rig.during, band), rig.inkOf(message.c_str(), 320, 200, device::align::kCentred, band));

    // 600 Hz from the start for 300 ms, then silence.
    const auto& changes = m.speaker().changes();
    ASSERT_EQ(changes.size(), changesBefore + 2);
    EXPECT_EQ(changes[changesBefore].frequency, 600u);
    EXPECT_LT(changes[changesBefore].time - start, 5 * kMs);
    EXPECT_EQ(changes[changesBefore + 1].frequency, 0u);
    EXPECT_EQ(changes[changesBefore + 1].time - changes[changesBefore].time, 300 * kMs);
    EXPECT_EQ(rig.toolkit().windows.dialogOpen, 0);
    EXPECT_EQ(rig.toolkit().lastLookup.left, 100);
    EXPECT_EQ(rig.toolkit().lastLookup.enabled, 0);
  }
}

}  // namespace
}  // namespace tarvo::utilities
