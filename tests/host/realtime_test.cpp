// The real-time core with display and input parts of the test's own, on a
// virtual clock the test moves: when it pumps and how it waits, the button
// hold, the frame pacing, the script and the speaker.
#include "host/realtime.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host/broadcastchannel.h"
#include "host/script.h"
#include "host/scriptrunner.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "platform/speaker.h"
#include "recording.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

using platform::HostLink;
using platform::Machine;

// A host event of the parts' queue: a button going down or up, or a key.
struct HostEvent {
  enum class Kind { Press, Release, Key } kind;
  uint16_t bit = 0;
};
constexpr HostEvent press(uint16_t bit) { return {HostEvent::Kind::Press, bit}; }
constexpr HostEvent release(uint16_t bit) { return {HostEvent::Kind::Release, bit}; }
constexpr HostEvent kF1{HostEvent::Kind::Key};

// Display and input parts that note what the core asks of them.
class TestParts final : public RealTimeDisplay, public RealTimeInput {
 public:
  std::deque<HostEvent> queue;
  int sent = 1;                // what show() answers
  bool quietWaits = true;      // canWaitQuietly()
  bool unseen = false;         // eventsUnseen()
  int shows = 0, pumps = 0;
  uint32_t sounding = 12345;   // the last tone followed
  std::vector<std::string> waits;  // "event MS", "quiet MS FD"

  int show(const platform::Frame&, const platform::FrameChanges&) override {
    ++shows;
    return sent;
  }
  void showWhole(const platform::Frame&) override {}
  void tone(uint32_t frequency, uint64_t) override { sounding = frequency; }

  bool pump(Machine&, ButtonHold& to) override {
    ++pumps;
    unseen = false;
    bool handled = false;
    while (!queue.empty()) {
      const HostEvent e = queue.front();
      if (e.kind == HostEvent::Kind::Release && to.holdsRelease(e.bit)) break;
      queue.pop_front();
      handled = true;
      if (e.kind == HostEvent::Kind::Key) {
        to.keyDown(platform::ScanKey{0x3B, false});
        continue;
      }
      const uint16_t mask =
          e.kind == HostEvent::Kind::Press ? uint16_t(buttons_ | e.bit) : uint16_t(buttons_ & ~e.bit);
      if (mask != buttons_) to.buttons(buttons_ = mask);
    }
    return handled;
  }
  bool waitForEvent(int ms) override {
    waits.push_back("event " + std::to_string(ms));
    return !queue.empty();
  }
  bool canWaitQuietly() const override { return quietWaits; }
  bool waitQuietly(int ms, int fd) override {
    waits.push_back("quiet " + std::to_string(ms) + " " + std::to_string(fd));
    return !queue.empty();
  }
  bool eventsUnseen() const override { return unseen; }

 private:
  uint16_t buttons_ = 0;
};

Machine makeMachine() { return Machine(platform::MachineConfig{}, platform::Clock::makeVirtual({})); }

// The core and its parts on a virtual clock that starts at 0.
struct Rig {
  Machine m = makeMachine();
  test::RecordingInput input{m};
  TestParts parts;
  RealTimeFrontEnd front{m, parts, parts, nullptr, nullptr, &input};

  void at(uint64_t us) { m.clock().advanceTo(us); }
};

TEST(RealTimeCore, AQuickReleaseAndWhatFollowsWaitUntilThePressHasLasted) {
  Rig r;
  r.parts.queue = {press(1), release(1), kF1};
  r.front.deliver(r.m);
  EXPECT_EQ(r.input.log, (std::vector<std::string>{"buttons 1"}));
  EXPECT_EQ(r.front.nextEventTime(r.m), RealTimeFrontEnd::kShortestPressUs) << "no wake-up for the release";
  r.at(RealTimeFrontEnd::kShortestPressUs - 1'000);  // a pump, a millisecond before
  r.front.deliver(r.m);
  EXPECT_EQ(r.input.log, (std::vector<std::string>{"buttons 1"})) << "let go too soon";
  r.at(RealTimeFrontEnd::kShortestPressUs);
  r.front.deliver(r.m);
  EXPECT_EQ(r.input.timed, (std::vector<std::string>{"0 buttons 1", "40 buttons 0", "40 down 3B"}));
  EXPECT_EQ(r.front.nextEventTime(r.m), HostLink::kNever);

  // The release of a press that has lasted goes at once.
  r.input.log.clear();
  r.parts.queue = {press(2)};
  r.at(100'000);
  r.front.deliver(r.m);
  r.parts.queue = {release(2)};
  r.at(140'000);
  r.front.deliver(r.m);
  EXPECT_EQ(r.input.log, (std::vector<std::string>{"buttons 2", "buttons 0"}));
}

TEST(RealTimeCore, PresentsWhenTheProgramWaitsOrHasDrawnForAWhileAtMostSixtyTimesASecond) {
  Rig r;
  r.front.deliver(r.m);  // the first picture at once
  EXPECT_EQ(r.front.framesPresented(), 1u);
  EXPECT_EQ(r.front.firstPresentAt(), 0u);
  EXPECT_EQ(r.front.nextEventTime(r.m), HostLink::kNever);

  struct Step {
    uint64_t at;
    bool waits;      // the program sleeps (else it goes on running)
    bool presented;  // a frame is sent
  };
  // Changed at 5 ms: not before a sixtieth of a second has passed.
  r.m.notePictureChange();
  for (const Step s : {Step{5'000, false, false}, Step{16'666, true, false}, Step{16'667, false, true},
                       // Changed at 40 ms while drawing: after 1 ms more of it, or when it waits.
                       Step{40'000, false, false}, Step{40'999, false, false}, Step{41'000, false, true},
                       Step{60'000, false, false}, Step{60'000, true, true},
                       // After 100 ms of a still picture, its first change.
                       Step{200'000, false, true}}) {
    r.at(s.at);
    const uint64_t frames = r.front.framesPresented();
    if (s.waits)
      r.front.sleepUntil(r.m, s.at);
    else
      r.front.deliver(r.m);
    EXPECT_EQ(r.front.framesPresented(), frames + (s.presented ? 1 : 0)) << s.at;
    if (s.presented) {
      EXPECT_EQ(r.front.lastPresentAt(), s.at);
      r.m.notePictureChange();
    } else {
      EXPECT_EQ(r.front.nextEventTime(r.m), r.front.lastPresentAt() + RealTimeFrontEnd::kFrameIntervalUs);
    }
  }
  EXPECT_EQ(r.front.firstPresentAt(), 0u);

  // A change that left the picture as it was is no frame; one that cannot be
  // shown now keeps its changes for the next.
  r.parts.sent = 0;
  r.at(300'000);
  r.front.deliver(r.m);
  EXPECT_EQ(r.parts.shows, 6);
  EXPECT_EQ(r.front.framesPresented(), 5u);
  EXPECT_FALSE(r.m.scanout().changes().any);
  r.parts.sent = -1;
  r.m.notePictureChange();
  r.at(400'000);
  r.front.deliver(r.m);
  EXPECT_EQ(r.parts.shows, 7);
  EXPECT_EQ(r.front.framesPresented(), 5u);
  EXPECT_TRUE(r.m.scanout().changes().any);
}

TEST(RealTimeCore, PumpsEveryMillisecondAndAfterASecondWithoutEventsWaitsQuietly) {
  test::TempDir dir;
  std::string error;
  auto channel = BroadcastChannel::open((dir.root() / "tarvo" / "broadcast").string(), error);
  ASSERT_TRUE(channel) << error;
  const std::string fd = std::to_string(channel->fd());

  Rig r;
  r.front.deliver(r.m);
  for (const uint64_t t : {500u, 999u, 1'000u, 1'999u, 2'000u}) {
    r.at(t);
    r.front.deliver(r.m);
  }
  EXPECT_EQ(r.parts.pumps, 3) << "not every millisecond";
  // While it is not quiet it waits for an event; with a channel at most 10 ms,
  // as the sender cannot wake that wait.
  r.front.sleepUntil(r.m, 402'000);
  r.front.setBroadcastChannel(channel.get());
  r.front.sleepUntil(r.m, 402'000);
  r.parts.queue = {kF1};
  r.front.sleepUntil(r.m, 402'000);  // the event is handled at once
  EXPECT_EQ(r.parts.waits, (std::vector<std::string>{"event 400", "event 10", "event 10"}));
  EXPECT_EQ(r.input.log, (std::vector<std::string>{"down 3B"}));
  EXPECT_EQ(r.parts.pumps, 4);

  // A second after that event: quiet. A pump every 250 ms only, and the
  // waits are on the parts' descriptor and the channel's.
  r.parts.waits.clear();
  r.at(1'001'999);
  r.front.deliver(r.m);
  EXPECT_EQ(r.parts.pumps, 5);
  for (const uint64_t t : {1'002'000u, 1'251'998u}) {
    r.at(t);
    r.front.deliver(r.m);
  }
  EXPECT_EQ(r.parts.pumps, 5);
  r.at(1'251'999);
  r.front.deliver(r.m);
  r.front.sleepUntil(r.m, 1'300'000);
  EXPECT_EQ(r.parts.pumps, 6);
  r.at(1'501'999);
  r.front.sleepUntil(r.m, 1'550'000);  // the wait ran out with a pump due
  EXPECT_EQ(r.parts.pumps, 7);
  // Events the parts may have taken in unseen by the descriptor: a pump first.
  r.parts.unseen = true;
  r.front.sleepUntil(r.m, 1'550'000);
  EXPECT_EQ(r.parts.pumps, 8);
  // An event ends the wait and the quiet.
  r.parts.queue = {kF1};
  r.front.sleepUntil(r.m, 1'550'000);
  EXPECT_EQ(r.parts.pumps, 9);
  EXPECT_EQ(r.parts.waits, (std::vector<std::string>{"quiet 49 " + fd, "quiet 49 " + fd, "quiet 49 " + fd,
                                                     "quiet 49 " + fd}));
  r.at(1'503'000);
  r.front.deliver(r.m);
  EXPECT_EQ(r.parts.pumps, 10);
  EXPECT_EQ(r.input.log, (std::vector<std::string>{"down 3B", "down 3B"}));

  // Parts that cannot wait quietly never are.
  Rig busy;
  busy.parts.quietWaits = false;
  busy.front.deliver(busy.m);
  busy.at(5'000'000);
  busy.front.deliver(busy.m);
  busy.at(5'001'000);
  busy.front.deliver(busy.m);
  busy.front.sleepUntil(busy.m, 5'101'000);
  EXPECT_EQ(busy.parts.pumps, 3);
  EXPECT_EQ(busy.parts.waits, (std::vector<std::string>{"event 100"}));
}

TEST(RealTimeCore, PlaysTheScriptOnTheClockAndFollowsTheSpeaker) {
  Script script;
  std::string error;
  ASSERT_TRUE(parseScript("key F1\n", "t.txt", script, error)) << error;
  ScriptRunner runner("t.txt", scheduleScript(script, 0));
  Machine m = makeMachine();
  test::RecordingInput input(m);
  TestParts parts;
  RealTimeFrontEnd front(m, parts, parts, &runner, nullptr, &input);
  EXPECT_EQ(front.nextEventTime(m), 10'000u);
  m.clock().advanceTo(9'999);
  front.deliver(m);
  EXPECT_TRUE(input.log.empty());
  EXPECT_EQ(parts.sounding, 0u);
  m.clock().advanceTo(10'000);
  front.deliver(m);
  EXPECT_EQ(front.nextEventTime(m), 11'000u);
  m.clock().advanceTo(11'000);
  front.deliver(m);
  EXPECT_EQ(input.timed, (std::vector<std::string>{"10 down 3B", "11 up 3B"}));

  m.out(0x61, 0x03);  // the gate and the speaker on: the BIOS's count sounds
  front.deliver(m);
  EXPECT_EQ(parts.sounding, m.speaker().frequency());
  EXPECT_GT(parts.sounding, 0u);
  m.out(0x61, 0x00);
  front.deliver(m);
  EXPECT_EQ(parts.sounding, 0u);
}

}  // namespace
}  // namespace tarvo::host
