#include "saver/saver.h"

#include <functional>
#include <memory>
#include <string>

#include "device/keyboard.h"
#include "device/screenmem.h"
#include "device/text.h"
#include "platform/fonts.h"
#include "platform/xms.h"
#include "saverrig.h"
#include "toolkit/clock.h"
#include "toolkit/zones.h"

namespace tarvo::saver {
namespace {

constexpr platform::ScanKey kCtrl{0x1D}, kKeyC{0x2E};

struct Form {
  const char* name;
  uint32_t xmsKb;
  bool animated;
};
// 151 KB is one short of the four parked planes.
constexpr Form kForms[] = {{"with XMS", 16384, true}, {"without XMS", 0, false}, {"with 151 KB XMS", 151, false}};

TEST(ScreenSaver, BlankFormKeepsThePictureDarkAndUntouched) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    SaverRig rig(withXmsKb(form.xmsKb), 3);
    const Picture before = rig.picture();
    const std::array<uint8_t, 768> palette = device::dev().palette.paletteBuffer;
    bool dark = false, untouched = false, hidden = false;
    rig.later(1 * kSecond, [&] {
      const std::array<uint8_t, 768> zeros{};
      dark = rig.dac() == zeros;
      untouched = rig.picture().index == before.index;
      hidden = !rig.pointerVisible();
    });

    const uint64_t ran = rig.runSaver(2 * kSecond);

    EXPECT_GE(ran, 2 * kSecond);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(dark, !form.animated);
    EXPECT_EQ(untouched, !form.animated);
    EXPECT_EQ(rig.picture().index, before.index);
    EXPECT_EQ(rig.dac(), palette);
    EXPECT_EQ(rig.pc().xms().handlesInUse(), 0u);
    EXPECT_TRUE(rig.pointerVisible());
  }
}

// A key ends the saver and is swallowed; a movement of 10 mickeys (11 to the
// left or up) ends it; a click without movement and Ctrl+C do not, nor does
// a movement while the picture fades out.
TEST(ScreenSaver, EndsOnAKeyOrAMovementOnly) {
  struct Event {
    const char* name;
    uint64_t at;
    std::function<void(SaverRig&)> happen;
    bool ends;
  };
  constexpr uint64_t kAnimating = 1500 * kMillisecond, kFading = 200 * kMillisecond;
  const Event events[] = {
      {"key", kAnimating, [](SaverRig& r) { r.tap(platform::ScanKey{0x1E}); }, true},
      {"9 mickeys right", kAnimating, [](SaverRig& r) { r.pc().mouse().hostMotion(9, 0); }, false},
      {"10 mickeys right", kAnimating, [](SaverRig& r) { r.pc().mouse().hostMotion(10, 0); }, true},
      {"10 mickeys up", kAnimating, [](SaverRig& r) { r.pc().mouse().hostMotion(0, -10); }, false},
      {"11 mickeys up", kAnimating, [](SaverRig& r) { r.pc().mouse().hostMotion(0, -11); }, true},
      {"10 mickeys while fading out", kFading, [](SaverRig& r) { r.pc().mouse().hostMotion(10, 0); }, false},
      {"click without motion", kAnimating,
       [](SaverRig& r) {
         r.pc().mouse().hostButtons(1);
         r.later(40 * kMillisecond, [&r] { r.pc().mouse().hostButtons(0); });
       },
       false},
      {"Ctrl+C", kAnimating,
       [](SaverRig& r) {
         r.pc().keyboard().hostKeyDown(kCtrl);
         r.tap(kKeyC);
         r.pc().keyboard().hostKeyUp(kCtrl);
       },
       false},
  };
  for (const Form& form : kForms) {
    for (const Event& event : events) {
      SCOPED_TRACE(std::string(form.name) + ", " + event.name);
      SaverRig rig(withXmsKb(form.xmsKb), 3);
      rig.later(event.at, [&] { event.happen(rig); });
      const uint64_t ran = rig.runSaver(3 * kSecond);
      EXPECT_EQ(ran < 3 * kSecond, event.ends) << ran;
      EXPECT_GE(ran, event.at);
      EXPECT_EQ(device::readKey(), 0);
    }
  }
}

// Each animation (and a saverType that names none) gives back the picture,
// the palette, the hidden panel, the drawing state and the window stack.
TEST(ScreenSaver, AnimationsGiveEverythingBack) {
  for (uint16_t type = 0; type <= 6; ++type) {
    SCOPED_TRACE("saverType " + std::to_string(type));
    SaverRig rig({}, type);
    toolkit::openWindow(200, 200, 400, 300, 1, 1);
    const device::DrawState state{9, 1, 1, 2, 0};
    device::dev().draw = state;
    // The panel's texts take the text colour of the moment.
    utilities::drawMakerPanel();
    const Picture before = rig.picture();
    const std::vector<uint32_t> panel = rig.hiddenSurface();
    const std::array<uint8_t, 768> palette = device::dev().palette.paletteBuffer;
    const toolkit::WindowStack windows = rig.stack();
    const uint16_t zoneTop = toolkit::tk().zones.zoneTop;
    bool hidden = false, shown = false;
    rig.later(1 * kSecond, [&] {
      hidden = !rig.pointerVisible();
      shown = rig.dac() == palette;
    });

    const uint64_t ran = rig.runSaver(2 * kSecond);

    // Without an animation the saver ends as soon as it has parked the picture.
    EXPECT_EQ(ran >= 2 * kSecond, type >= 1 && type <= 5) << ran;
    if (ran >= 2 * kSecond) {
      EXPECT_TRUE(hidden);
      EXPECT_TRUE(shown);
    }
    EXPECT_EQ(rig.picture().index, before.index);
    EXPECT_EQ(rig.dac(), palette);
    EXPECT_EQ(rig.hiddenSurface(), panel);
    EXPECT_EQ(rig.pc().xms().handlesInUse(), 0u);
    EXPECT_TRUE(rig.pointerVisible());
    const device::DrawState after = device::dev().draw;
    EXPECT_EQ(after.textColour, state.textColour);
    EXPECT_EQ(after.font, state.font);
    EXPECT_EQ(after.sizeMode, state.sizeMode);
    EXPECT_EQ(after.horizontalAlign, state.horizontalAlign);
    EXPECT_EQ(after.verticalAlign, state.verticalAlign);
    EXPECT_EQ(rig.stack().topIndex, windows.topIndex);
    EXPECT_EQ(rig.stack().entries, windows.entries);
    EXPECT_EQ(rig.stack().dialogOpen, windows.dialogOpen);
    EXPECT_EQ(toolkit::tk().zones.zoneTop, zoneTop);
  }
}

// The main screen's clock, at 9:05:59 when the saver starts: afterwards it
// shows 9:06 with one minute hand and one hour hand, exactly as a clock
// drawn afresh at 9:06 does.
TEST(ScreenSaver, RedrawsTheClockHandsOnceAtTheNewTime) {
  auto dialOf = [](SaverRig& rig) {
    std::vector<uint8_t> pixels;
    for (uint16_t y = 5; y <= 45; ++y)
      for (uint16_t x = 560; x <= 600; ++x) pixels.push_back(rig.colourAt(x, y));
    return pixels;
  };
  auto showClock = [] {
    device::fillDisc(580, 25, 15, 14);
    toolkit::showAnalogClock(580, 25, 15, 4, 14);
  };

  platform::MachineConfig at906;
  at906.time = {2026, 1, 5, 1, 9, 6, 30, 0};
  std::vector<uint8_t> expected;
  {
    SaverRig reference(at906);
    showClock();
    expected = dialOf(reference);
  }

  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    platform::MachineConfig config = withXmsKb(form.xmsKb);
    config.time = {2026, 1, 5, 1, 9, 5, 59, 0};
    SaverRig rig(config, 5);
    showClock();
    const std::vector<uint8_t> at905 = dialOf(rig);
    rig.runSaver(1500 * kMillisecond);
    EXPECT_NE(at905, expected);
    EXPECT_EQ(dialOf(rig), expected);
  }
}

// When the picture cannot be put back, the palette still fades in and the
// red window with the two lines is drawn in the drawing state of the moment.
TEST(ScreenSaver, ShowsTheXmsErrorWindowWhenTheRestoreFails) {
  SaverRig rig({}, 3);
  device::dev().draw = device::DrawState{15, 0, 0, 0, 2};  // 8 x 8, white, the cell's top on y
  const std::array<uint8_t, 768> palette = device::dev().palette.paletteBuffer;
  rig.later(1 * kSecond, [&] {
    uint8_t error = 0;
    ASSERT_EQ(rig.pc().xms().free(device::dev().screenMem.screen.handles[1], error), 1);
  });

  rig.runSaver(2 * kSecond);

  EXPECT_EQ(rig.dac(), palette);
  EXPECT_EQ(rig.colourAt(300, 300), 4);
  EXPECT_EQ(rig.colourAt(530, 370), 4);
  auto expectText = [&](const char* text, uint16_t x0, uint16_t y0) {
    for (size_t i = 0; text[i] != 0; ++i) {
      const uint8_t* rows = platform::kFont8x8 + uint8_t(text[i]) * 8;
      for (uint16_t r = 0; r < 8; ++r)
        for (uint16_t c = 0; c < 8; ++c) {
          const uint16_t x = uint16_t(x0 + 8 * i + c), y = uint16_t(y0 + r);
          const bool set = rows[r] & (0x80 >> c);
          // The second line runs on beyond the window's frame.
          if (set || x < 530) {
            ASSERT_EQ(rig.colourAt(x, y), set ? 15 : 4) << text << " at " << x << "," << y;
          }
        }
    }
  };
  expectText("XMS-Display Error !!!", 140, 140);
  expectText("Bitte starten sie Ihren Computer neu ohne den XMS-Treiber.", 140, 170);
  EXPECT_TRUE(rig.pointerVisible());
}

TEST(ScreenSaver, ReadsClockRegistersFromBcd) {
  platform::MachineConfig config;
  config.time = {2026, 1, 5, 1, 19, 47, 36, 0};
  SaverRig rig(config);
  EXPECT_EQ(readClockRegister(4), 19);
  EXPECT_EQ(readClockRegister(2), 47);
  EXPECT_EQ(readClockRegister(0), 36);
}

}  // namespace
}  // namespace tarvo::saver
