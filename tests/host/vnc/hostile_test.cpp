// Viewers that stop reading, send garbage or go away half-way: each loses its
// own connection, and the shell and the other viewers go on.
#include <gtest/gtest.h>
#include <rfb/keysym.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "host/recording.h"
#include "host/vnc/viewer.h"
#include "host/vnc/vnc.h"
#include "platform/machine.h"

namespace tarvo::host {
namespace {

using platform::Machine;
using test::Viewer;

constexpr int kViewerTimeoutMs = 400;

struct Server {
  Server() : input(m) {
    VncOptions o;
    o.port = test::freePort();
    o.viewerTimeoutMs = kViewerTimeoutMs;
    std::string error;
    front = VncFrontEnd::open(m, o, error, &messages, nullptr, &input);
    EXPECT_TRUE(front) << error;
    frame = std::make_unique<platform::Frame>();
    for (size_t i = 0; i < frame->rgb.size(); ++i) frame->rgb[i] = uint32_t(i * 7919) & 0xFFFFFF;
    if (!front) return;
    // The machine's own first picture goes out first; nothing draws after it.
    front->deliver(m);
    front->present(*frame);
  }
  int port() const { return front->parts().port(); }
  // The shell's side for `ms`: deliveries and waits as the machine makes them.
  // Returns how many rounds it made.
  int runFor(int ms, const std::function<bool()>& done = [] { return false; }) {
    const auto end = test::Clock::now() + std::chrono::milliseconds(ms);
    int rounds = 0;
    while (test::Clock::now() < end && !done()) {
      front->deliver(m);
      front->sleepUntil(m, m.now() + 10'000);
      ++rounds;
    }
    return rounds;
  }
  // A plain connection through the handshake to the point where the
  // viewer sends its messages; -1 when that failed.
  int rawViewer() const {
    const int s = test::connectTcp(port());
    if (s < 0) return -1;
    std::string got;
    auto readN = [&](size_t n) {
      got.clear();
      char c;
      while (got.size() < n && ::recv(s, &c, 1, MSG_WAITALL) == 1) got += c;
      return got.size() == n;
    };
    const unsigned char none = 1, shared = 1;
    if (!readN(12) || ::send(s, "RFB 003.008\n", 12, 0) != 12 || !readN(1) || !readN(size_t(uint8_t(got[0]))) ||
        ::send(s, &none, 1, 0) != 1 || !readN(4) || ::send(s, &shared, 1, 0) != 1 || !readN(24)) {
      ::close(s);
      return -1;
    }
    const size_t nameLength = size_t(uint8_t(got[20])) << 24 | size_t(uint8_t(got[21])) << 16 |
                              size_t(uint8_t(got[22])) << 8 | uint8_t(got[23]);
    if (!readN(nameLength)) {
      ::close(s);
      return -1;
    }
    return s;
  }
  Machine m = Machine(platform::MachineConfig{}, platform::Clock::makeReal());
  test::RecordingInput input;
  std::ostringstream messages;
  std::unique_ptr<VncFrontEnd> front;
  std::unique_ptr<platform::Frame> frame;
};

bool sendAll(int s, const std::string& bytes) {
  return ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

std::string wholeFrameRequest() { return std::string("\x03\x00\x00\x00\x00\x00\x02\x80\x01\xE0", 10); }

TEST(VncHostile, AViewerThatStopsReadingIsDroppedAndHoldsUpNobody) {
  Server s;
  ASSERT_TRUE(s.front);
  const int stuck = s.rawViewer();
  ASSERT_GE(stuck, 0);
  // Asks for the whole frame again and again, and reads nothing.
  std::string requests;
  for (int i = 0; i < 200; ++i) requests += wholeFrameRequest();
  ASSERT_TRUE(sendAll(stuck, requests));

  Viewer good;
  ASSERT_TRUE(good.connect("127.0.0.1", s.port()));
  ASSERT_TRUE(good.waitFor([&] { return good.sameAs(s.frame->rgb.data()); }));
  // While it is stuck the shell goes on and a good viewer gets every change
  // (a shell held up by it would hang here).
  for (uint32_t round = 1; round <= 5; ++round) {
    for (auto& p : s.frame->rgb) p ^= 0x0F0F0F;
    s.front->present(*s.frame);
    s.runFor(50);
    ASSERT_TRUE(good.waitFor([&] { return good.sameAs(s.frame->rgb.data()); }, 2000)) << round;
  }
  ASSERT_TRUE(s.runFor(5 * kViewerTimeoutMs, [&] { return s.front->parts().viewers() == 1; }) >= 0);
  EXPECT_EQ(s.front->parts().viewers(), 1);
  EXPECT_NE(s.messages.str().find("dropped: it has taken nothing for 400 ms"), std::string::npos)
      << s.messages.str();
  EXPECT_TRUE(test::closedWithin(stuck, 3000));
  ::close(stuck);
  good.tap(XK_F1);
  EXPECT_TRUE(s.runFor(2000, [&] { return s.input.log.size() >= 2; }) >= 0);
  EXPECT_EQ(s.input.log, (std::vector<std::string>{"down 3B", "up 3B"}));
}

TEST(VncHostile, BadOrTruncatedMessagesCloseThatConnectionOnly) {
  Server s;
  ASSERT_TRUE(s.front);
  Viewer good;
  ASSERT_TRUE(good.connect("127.0.0.1", s.port()));
  ASSERT_TRUE(good.waitFor([&] { return good.sameAs(s.frame->rgb.data()); }));
  struct Case {
    const char* what;
    bool handshake;  // sent after the handshake, else instead of it
    std::string bytes;
  };
  const std::string big = std::string("\xFF\xFF\xFF\xF0", 4);
  const Case cases[] = {
      {"a wrong protocol version", false, "RFB 009.999\n"},
      {"no protocol at all", false, "GET / HTTP/1.0\r\n\r\n"},
      {"a version cut short", false, "RFB 00"},
      {"an unknown message type", true, std::string("\xEE", 1)},
      {"a pixel format of 13 bits", true,
       std::string("\x00\x00\x00\x00\x0D\x0D\x00\x01\x00\xFF\x00\xFF\x00\xFF\x10\x08\x00\x00\x00\x00", 20)},
      {"a key event cut short", true, std::string("\x04\x01\x00", 3)},
      {"encodings said to be many, cut short", true, std::string("\x02\x00\xFF\xFF\x00\x00\x00", 7)},
      {"a clipboard of nearly 4 GB", true, std::string("\x06\x00\x00\x00", 4) + big + "abc"},
      {"an update request cut short", true, std::string("\x03\x01\x00\x00\x00", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int raw = c.handshake ? s.rawViewer() : test::connectTcp(s.port());
    ASSERT_GE(raw, 0);
    if (!c.handshake) {
      char version[12];
      ASSERT_EQ(::recv(raw, version, sizeof version, MSG_WAITALL), 12);
    }
    ASSERT_TRUE(sendAll(raw, c.bytes));
    // Half a message is given up after the viewer timeout; bad ones at once.
    std::string got;
    bool closed = false;
    const auto end = test::Clock::now() + std::chrono::milliseconds(8 * kViewerTimeoutMs);
    while (!closed && test::Clock::now() < end) {
      s.runFor(20);
      closed = test::closedWithin(raw, 20, &got);
    }
    EXPECT_TRUE(closed);
    ::close(raw);
  }
  // The shell and the good viewer went on all along.
  s.runFor(300);
  EXPECT_EQ(s.front->parts().viewers(), 1);
  for (auto& p : s.frame->rgb) p = ~p & 0xFFFFFF;
  s.front->present(*s.frame);
  EXPECT_TRUE(good.waitFor([&] { return good.sameAs(s.frame->rgb.data()); }));
  good.tap('x');
  s.runFor(2000, [&] { return !s.input.log.empty(); });
  EXPECT_EQ(s.input.log, (std::vector<std::string>{"type x"}));
}

TEST(VncHostile, TheShellEndingClosesEveryConnection) {
  auto s = std::make_unique<Server>();
  ASSERT_TRUE(s->front);
  Viewer a, b;
  ASSERT_TRUE(a.connect("127.0.0.1", s->port()));
  ASSERT_TRUE(b.connect("127.0.0.1", s->port()));
  const int stuck = s->rawViewer();  // reads nothing
  ASSERT_GE(stuck, 0);
  ASSERT_TRUE(sendAll(stuck, wholeFrameRequest() + wholeFrameRequest() + wholeFrameRequest()));
  const int halfway = test::connectTcp(s->port());  // never says its version
  ASSERT_GE(halfway, 0);
  s->runFor(200);
  s.reset();
  EXPECT_TRUE(a.waitFor([&] { return a.closed; }, 3000));
  EXPECT_TRUE(b.waitFor([&] { return b.closed; }, 3000));
  EXPECT_TRUE(test::closedWithin(stuck, 3000));
  EXPECT_TRUE(test::closedWithin(halfway, 3000));
  ::close(stuck);
  ::close(halfway);
}

}  // namespace
}  // namespace tarvo::host
