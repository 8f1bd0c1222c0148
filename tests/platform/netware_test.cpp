/*
 * Checks the emulated NetWare shell at byte level, as a DOS client sees it through request and
 * reply buffers. A request starts with a length word, low byte first, that counts the bytes after
 * it; the function number comes next, then its parameters. The reply buffer carries the caller's
 * room in its own length word, and the answer is written from offset 2, so offsets in the
 * expectations are 2 higher than in the reply itself. Filler bytes behind the answer reveal any
 * write too many. Broadcasts pass through a queue inside the shell that a fetch empties one
 * message at a time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/netware.h"

namespace tarvo::platform {
namespace {

// Setting c.netware is what gives the machine a shell; a default MachineConfig has none. An empty
// user stands for a connection on which nobody is logged in.
MachineConfig networked(const std::string& user = "SUPERVISOR") {
  MachineConfig c;
  NetWareConfig n;
  n.server = "TARVO-FS1";
  n.version = 311;
  n.connections = 250;
  n.revision = 2;
  n.connection = 7;
  n.user = user;
  n.serial[0] = 0x12; n.serial[1] = 0x34; n.serial[2] = 0xAB; n.serial[3] = 0xCD;
  n.application[0] = 0x00; n.application[1] = 0x5A;
  c.netware = n;
  return c;
}

// A reply buffer as the caller prepares it: the length word, then filler
// that shows which bytes were written.
std::vector<uint8_t> replyBuffer(uint16_t length) {
  // 300 bytes is more than the largest room used here, 2 + 0x100 = 258, so filler remains behind
  // every reply to expose an overrun.
  std::vector<uint8_t> r(300, 0xEE);
  r[0] = uint8_t(length);
  r[1] = uint8_t(length >> 8);
  return r;
}

void expectBytes(const std::vector<uint8_t>& r, size_t from, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(r[from + i], bytes[i]) << "byte " << from + i;
}

// Both ends are inclusive. With to one below from nothing is checked, which the broadcast test
// relies on when no text is delivered.
void expectFilled(const std::vector<uint8_t>& r, size_t from, size_t to, uint8_t value) {
  for (size_t i = from; i <= to; ++i) EXPECT_EQ(r[i], value) << "byte " << i;
}

TEST(NetWare, AnswersIpxCheckAndConnectionNumber) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  EXPECT_EQ(m.netware().ipxInstallationCheck(), 0xFF);
  EXPECT_EQ(m.netware().connectionNumber(), 7);
}

TEST(NetWare, FileServerInformation) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  const uint8_t request[] = {1, 0, 0x11};
  auto r = replyBuffer(0x100);
  EXPECT_EQ(m.netware().serviceRequest(request, r.data()), 0);
  expectBytes(r, 0, {0x00, 0x01});  // the caller's length word stays
  expectBytes(r, 2, {'T', 'A', 'R', 'V', 'O', '-', 'F', 'S', '1'});
  expectFilled(r, 11, 49, 0);
  // Version 311 is split into 3 and 11. The connection count 250 is stored high byte first, unlike
  // the length word, and the last byte is the configured revision.
  expectBytes(r, 50, {3, 11, 0, 250, 0, 1, 0, 64, 2});
  expectFilled(r, 59, 129, 0);
  expectFilled(r, 130, 299, 0xEE);  // the reply is 128 bytes
}

TEST(NetWare, ReplyStopsAtTheCallersLength) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  const uint8_t request[] = {1, 0, 0x11};
  // Room for 8 bytes cuts the answer inside the server name, at offsets 2 to 9, and the request
  // still reports success.
  auto r = replyBuffer(8);
  EXPECT_EQ(m.netware().serviceRequest(request, r.data()), 0);
  expectBytes(r, 2, {'T', 'A', 'R', 'V', 'O', '-', 'F', 'S'});
  expectFilled(r, 10, 299, 0xEE);
}

// The name field is 48 bytes, offsets 2 to 49. Of the 60 characters 47 are kept, so the last byte
// stays zero and the version at offset 50 is not overwritten.
TEST(NetWare, LongServerNameKeepsItsTerminatingZero) {
  MachineConfig c = networked();
  c.netware->server = std::string(60, 'S');
  Machine m(c, Clock::makeVirtual(c.time));
  const uint8_t request[] = {1, 0, 0x11};
  auto r = replyBuffer(0x100);
  m.netware().serviceRequest(request, r.data());
  expectFilled(r, 2, 48, 'S');
  EXPECT_EQ(r[49], 0);
  EXPECT_EQ(r[50], 3);
}

TEST(NetWare, ConnectionInformationOfTheLoggedInUser) {
  MachineConfig c = networked();  // the machine starts Monday 2026-01-05 09:05:00
  Machine m(c, Clock::makeVirtual(c.time));
  const uint8_t request[] = {2, 0, 0x16, 7};
  auto r = replyBuffer(0x3E);
  EXPECT_EQ(m.netware().serviceRequest(request, r.data()), 0);
  expectBytes(r, 2, {0x0A, 0x00, 0x00, 0x01, 0x00, 0x01});
  expectBytes(r, 8, {'S', 'U', 'P', 'E', 'R', 'V', 'I', 'S', 'O', 'R'});
  expectFilled(r, 18, 55, 0);
  // The login time equals the machine's start time: the year as its last two digits, month, day,
  // hour, minute, second, then the weekday, with 1 for Monday.
  expectBytes(r, 56, {26, 1, 5, 9, 5, 0, 1});
  EXPECT_EQ(r[63], 0);
  expectFilled(r, 64, 299, 0xEE);
}

TEST(NetWare, ConnectionInformationIsEmptyWithoutALogin) {
  // The first case has no user on the machine's own connection; the second asks about a connection
  // other than its own, 7. Both succeed with 62 zero bytes.
  struct Case { std::string user; uint8_t connection; } cases[] = {{"", 7}, {"SUPERVISOR", 8}};
  for (const Case& k : cases) {
    MachineConfig c = networked(k.user);
    Machine m(c, Clock::makeVirtual(c.time));
    const uint8_t request[] = {2, 0, 0x16, k.connection};
    auto r = replyBuffer(0x3E);
    EXPECT_EQ(m.netware().serviceRequest(request, r.data()), 0);
    expectFilled(r, 2, 63, 0);
    EXPECT_EQ(r[64], 0xEE);
  }
}

TEST(NetWare, NetworkSerialNumber) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  const uint8_t request[] = {1, 0, 0x12};
  // The caller offers 8 bytes but the answer has 6, four of serial number and two of application
  // number. The rest of the room is not padded.
  auto r = replyBuffer(8);
  EXPECT_EQ(m.netware().serviceRequest(request, r.data()), 0);
  expectBytes(r, 2, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0x5A});
  expectFilled(r, 8, 299, 0xEE);
}

TEST(NetWare, UnknownOrShortRequestsLeaveTheReplyAlone) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  // An unknown function, a length of 0 that leaves no function number, and a connection query
  // whose length covers only the function. In the last one the 7 is present in memory, but the
  // length word decides what counts.
  const std::vector<std::vector<uint8_t>> requests = {{1, 0, 0x17}, {0, 0, 0x11}, {1, 0, 0x16, 7}};
  for (const auto& request : requests) {
    auto r = replyBuffer(0x100);
    EXPECT_EQ(m.netware().serviceRequest(request.data(), r.data()), NetWare::kFailure);
    expectFilled(r, 2, 299, 0xEE);
  }
  const uint8_t sendBroadcast[] = {1, 0, 0x00};
  auto r = replyBuffer(0x3A);
  EXPECT_EQ(m.netware().getBroadcastMessage(sendBroadcast, r.data()), NetWare::kFailure);
  expectFilled(r, 2, 299, 0xEE);
}

TEST(NetWare, BroadcastsAreFetchedOldestFirst) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  m.netware().queueBroadcast("Server geht um 17 Uhr herunter");
  // Bytes above 0x7F must come through unchanged, with no character conversion.
  m.netware().queueBroadcast("Gr\x81\xE1 Gott");
  const uint8_t request[] = {1, 0, 0x01};
  for (std::string expected : {"Server geht um 17 Uhr herunter", "Gr\x81\xE1 Gott"}) {
    auto r = replyBuffer(0x3A);
    EXPECT_EQ(m.netware().getBroadcastMessage(request, r.data()), 0);
    // The text follows a count byte and has no terminating zero, so the byte after it is still
    // filler.
    EXPECT_EQ(r[2], expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&r[3]), expected.size()), expected);
    EXPECT_EQ(r[3 + expected.size()], 0xEE);
  }
  // An empty queue is no failure: the call succeeds with a count of 0.
  auto r = replyBuffer(0x3A);
  EXPECT_EQ(m.netware().getBroadcastMessage(request, r.data()), 0);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 0xEE);
}

TEST(NetWare, BroadcastLengthIsLimitedByTheReplyAndBy57) {
  // The delivered length is the smallest of the text, the room less the count byte, and 57. Room
  // 0x3A is 58, which leaves 57; room 10 leaves 9; room 1 holds only the count byte. A message cut
  // short still leaves the queue, and its tail is not delivered later.
  struct Case { size_t text; uint16_t room; size_t delivered; } cases[] = {
      {70, 0x3A, 57}, {57, 0x3A, 57}, {30, 10, 9}, {5, 1, 0}};
  for (const Case& k : cases) {
    MachineConfig c = networked();
    Machine m(c, Clock::makeVirtual(c.time));
    m.netware().queueBroadcast(std::string(k.text, 'x'));
    const uint8_t request[] = {1, 0, 0x01};
    auto r = replyBuffer(k.room);
    EXPECT_EQ(m.netware().getBroadcastMessage(request, r.data()), 0);
    EXPECT_EQ(r[2], k.delivered) << k.text << "/" << k.room;
    expectFilled(r, 3, 2 + k.delivered, 'x');
    EXPECT_EQ(r[3 + k.delivered], 0xEE);
    EXPECT_EQ(m.netware().queuedBroadcasts(), 0u);
  }
}

TEST(NetWare, ReplyWithoutRoomKeepsTheMessageQueued) {
  MachineConfig c = networked();
  Machine m(c, Clock::makeVirtual(c.time));
  m.netware().queueBroadcast("Hallo");
  const uint8_t request[] = {1, 0, 0x01};
  // With no room even for the count byte nothing can be delivered, so the message is kept for a
  // later call although the result is 0.
  auto r = replyBuffer(0);
  EXPECT_EQ(m.netware().getBroadcastMessage(request, r.data()), 0);
  EXPECT_EQ(r[2], 0xEE);
  EXPECT_EQ(m.netware().queuedBroadcasts(), 1u);
}

TEST(NetWare, WithoutTheShellNothingIsAnswered) {
  MachineConfig c;
  Machine m(c, Clock::makeVirtual(c.time));
  EXPECT_EQ(m.netware().ipxInstallationCheck(), 0);
  EXPECT_EQ(m.netware().connectionNumber(), 0);
  m.netware().queueBroadcast("lost");
  EXPECT_EQ(m.netware().queuedBroadcasts(), 0u);
  // These requests are well formed, so only the absent shell explains the silence. The result is 0
  // and not kFailure, which means a caller can tell only from its untouched buffer that nobody
  // answered.
  const std::vector<std::vector<uint8_t>> requests = {{1, 0, 0x11}, {2, 0, 0x16, 0}, {1, 0, 0x12}};
  for (const auto& request : requests) {
    auto r = replyBuffer(0x100);
    EXPECT_EQ(m.netware().serviceRequest(request.data(), r.data()), 0);
    expectFilled(r, 2, 299, 0xEE);
  }
  const uint8_t get[] = {1, 0, 0x01};
  auto r = replyBuffer(0x3A);
  EXPECT_EQ(m.netware().getBroadcastMessage(get, r.data()), 0);
  expectFilled(r, 2, 299, 0xEE);
}

}  // namespace
}  // namespace tarvo::platform
