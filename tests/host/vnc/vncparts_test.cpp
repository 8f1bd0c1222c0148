#include "host/vnc/vncparts.h"

#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include <algorithm>
#include <memory>

#include "host/recording.h"
#include "host/vnc/viewer.h"
#include "host/vnc/vnc.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace tarvo::host {
namespace {

using platform::Frame;
using platform::FrameChanges;
using platform::Machine;
using test::Viewer;

Machine makeMachine() { return Machine(platform::MachineConfig{}, platform::Clock::makeReal()); }

std::unique_ptr<Frame> pattern(uint32_t seed) {
  auto f = std::make_unique<Frame>();
  for (size_t i = 0; i < f->rgb.size(); ++i)
    f->rgb[i] = uint32_t((i * 2654435761u + seed) >> 8) & 0xFFFFFF;
  return f;
}

// A front end on a free port of 127.0.0.1, its input recorded.
struct Server {
  explicit Server(VncOptions options = {}) : input(m) {
    options.port = options.port ? options.port : test::freePort(options.address.find(':') != std::string::npos);
    std::string error;
    front = VncFrontEnd::open(m, options, error, &messages, nullptr, &input);
    EXPECT_TRUE(front) << error;
  }
  int port() const { return front->parts().port(); }
  // Shows `frame` and connects `v` from `host`; true once `v` shows it.
  bool watch(Viewer& v, const Frame& frame, const std::string& host = "127.0.0.1") {
    front->present(frame);
    return v.connect(host, port()) && v.waitFor([&] { return v.sameAs(frame.rgb.data()); });
  }
  // Lets the front end take what has come, as the machine would, until
  // `done` holds or `ms` pass.
  bool handOverUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = test::Clock::now() + std::chrono::milliseconds(ms);
    while (!done() && test::Clock::now() < end) {
      front->deliver(m);
      front->sleepUntil(m, m.now() + 20'000);
    }
    return done();
  }
  Machine m = makeMachine();
  test::RecordingInput input;
  std::ostringstream messages;
  std::unique_ptr<VncFrontEnd> front;
};

TEST(VncServer, ANewViewerGetsTheWholeFrameThenOnlyWhatChanged) {
  Server s;
  ASSERT_TRUE(s.front);
  auto first = pattern(1);
  s.front->present(*first);
  Viewer v;
  ASSERT_TRUE(v.connect("127.0.0.1", s.port()));
  EXPECT_EQ(v.client()->width, 640);
  EXPECT_EQ(v.client()->height, 480);
  std::string why;
  ASSERT_TRUE(v.waitFor([&] { return v.sameAs(first->rgb.data()); })) << (v.sameAs(first->rgb.data(), &why), why);

  // Two far-apart changes on the same lines go out as two rectangles.
  auto second = std::make_unique<Frame>(*first);
  FrameChanges changes;
  for (int y = 100; y < 120; ++y) {
    for (int x = 16; x < 40; ++x) second->rgb[size_t(y) * 640 + x] ^= 0x00FF00;
    for (int x = 600; x < 608; ++x) second->rgb[size_t(y) * 640 + x] ^= 0xFF0000;
    changes.add(y, 16, 40);
    changes.add(y, 600, 608);
  }
  // A line named as changed that came out as it was sends nothing.
  changes.add(300, 0, 640);
  v.rects.clear();
  EXPECT_EQ(s.front->parts().show(*second, changes), 2);
  ASSERT_TRUE(v.waitFor([&] { return v.sameAs(second->rgb.data()); })) << (v.sameAs(second->rgb.data(), &why), why);
  ASSERT_FALSE(v.rects.empty());
  for (const auto& r : v.rects) {
    const bool left = r.x >= 16 && r.x + r.w <= 40, right = r.x >= 600 && r.x + r.w <= 608;
    EXPECT_TRUE((left || right) && r.y >= 100 && r.y + r.h <= 120)
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  EXPECT_EQ(s.front->parts().show(*second, changes), 0);

  // A viewer that comes later gets all of the frame as it is now.
  Viewer late;
  ASSERT_TRUE(late.connect("127.0.0.1", s.port()));
  ASSERT_TRUE(late.waitFor([&] { return late.sameAs(second->rgb.data()); }))
      << (late.sameAs(second->rgb.data(), &why), why);
}

TEST(VncServer, KeysAndThePointerReachThePcAsTheWindowHandsThem) {
  Server s;
  ASSERT_TRUE(s.front);
  Viewer v;
  ASSERT_TRUE(v.connect("127.0.0.1", s.port()));
  v.tap(XK_F2);
  // A key that types: the character only, its release unseen.
  v.tap(XK_adiaeresis);
  v.tap(XK_ssharp);
  // With Ctrl it is the US key of its letter.
  v.key(XK_Control_L, true);
  v.tap('c');
  v.key(XK_Control_L, false);
  v.key(XK_Right, true);
  v.key(XK_ISO_Level3_Shift, true);  // AltGr: only what it types counts
  v.tap('@');
  v.key(XK_ISO_Level3_Shift, false);
  v.key(XK_Right, false);
  v.click(100, 50);
  const std::vector<std::string> expected{
      "down 3C", "up 3C", "type \x84", "type \xE1", "down 1D", "down 2E", "up 2E", "up 1D",
      "down E0 4D", "type @", "up E0 4D", "follow 100,50 0,0", "buttons 1", "buttons 0"};
  ASSERT_TRUE(s.handOverUntil([&] { return s.input.log.size() >= expected.size(); }));
  EXPECT_EQ(s.input.log, expected);
  // The release waits until the press has lasted.
  const auto at = [&](size_t i) { return std::stoi(s.input.timed[i]); };
  EXPECT_GE(at(13) - at(12), 39);

  // The absolute pointer: the shell's stands where the viewer's is.
  v.pointer(639, 479, 0);
  v.pointer(630, 470, 4);  // the right button: the PC's second
  v.pointer(630, 470, 0);
  ASSERT_TRUE(s.handOverUntil([&] { return s.input.log.size() >= expected.size() + 4; }));
  EXPECT_EQ(std::vector<std::string>(s.input.log.begin() + long(expected.size()), s.input.log.end()),
            (std::vector<std::string>{"follow 639,479 539,429", "follow 630,470 -9,-9", "buttons 2",
                                      "buttons 0"}));
}

TEST(VncServer, AViewerLeavingLetsGoOfItsKeysAndTheOthersStay) {
  Server s;
  ASSERT_TRUE(s.front);
  auto frame = pattern(7);
  s.front->present(*frame);
  auto a = std::make_unique<Viewer>();
  Viewer b, c;
  ASSERT_TRUE(a->connect("127.0.0.1", s.port()));
  ASSERT_TRUE(b.connect("127.0.0.1", s.port()));
  ASSERT_TRUE(c.connect("127.0.0.1", s.port()));
  for (Viewer* v : {a.get(), &b, &c}) ASSERT_TRUE(v->waitFor([&] { return v->sameAs(frame->rgb.data()); }));
  EXPECT_EQ(s.front->parts().viewers(), 3);
  a->key(XK_Shift_L, true);
  a->pointer(10, 10, 1);
  ASSERT_TRUE(s.handOverUntil([&] { return s.input.log.size() >= 3; }));
  a.reset();
  ASSERT_TRUE(s.handOverUntil([&] { return s.front->parts().viewers() == 2 && s.input.log.size() >= 5; }));
  EXPECT_EQ(s.input.log, (std::vector<std::string>{"down 2A", "follow 10,10 0,0", "buttons 1", "up 2A",
                                                   "buttons 0"}));
  EXPECT_NE(s.messages.str().find("left"), std::string::npos) << s.messages.str();

  // The two others go on getting what changes.
  auto next = pattern(8);
  s.front->present(*next);
  for (Viewer* v : {&b, &c}) ASSERT_TRUE(v->waitFor([&] { return v->sameAs(next->rgb.data()); }));
}

TEST(VncServer, ViewOnlyViewersWatchButTheirInputIsIgnored) {
  VncOptions o;
  o.viewOnly = true;
  Server s(o);
  ASSERT_TRUE(s.front);
  Viewer v;
  ASSERT_TRUE(s.watch(v, *pattern(3)));
  v.tap(XK_F1);
  v.click(20, 20);
  v.pumpFor(200);
  s.handOverUntil([] { return false; }, 300);
  EXPECT_TRUE(s.input.log.empty());
  EXPECT_NE(s.messages.str().find("view only"), std::string::npos) << s.messages.str();
}

TEST(VncServer, TheSpeakersTonesRingTheBell) {
  Server s;
  ASSERT_TRUE(s.front);
  Viewer v;
  // Once it has the frame the server counts it among those a bell goes to.
  ASSERT_TRUE(s.watch(v, *pattern(3)));
  VncParts& p = s.front->parts();
  p.tone(440, 0);
  p.tone(440, 1000);  // the same tone going on rings no more
  p.tone(0, 2000);
  p.tone(880, 3000);
  EXPECT_TRUE(v.waitFor([&] { return v.bells >= 2; }));
  v.pumpFor(100);
  EXPECT_EQ(v.bells, 2);
}

TEST(VncServer, ListensOnIpv6Loopback) {
  VncOptions o;
  o.address = "::1";
  Server s(o);
  ASSERT_TRUE(s.front);
  Viewer v;
  EXPECT_TRUE(s.watch(v, *pattern(5), "::1"));
}

TEST(VncServer, APortInUseIsRefusedWithAReason) {
  Server s;
  ASSERT_TRUE(s.front);
  VncOptions o;
  o.port = s.port();
  std::string error;
  EXPECT_FALSE(VncParts::open(o, error));
  EXPECT_NE(error.find(std::to_string(s.port())), std::string::npos) << error;
}

}  // namespace
}  // namespace tarvo::host
