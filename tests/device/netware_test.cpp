/*
 * Checks how server facts set in the machine configuration reach the device's NetWareInfo, and how
 * queued broadcasts are fetched one at a time. The fixtures differ in the configuration they start
 * the machine with: a logged-in user, an empty user name, or no NetWare at all. detectNetWare
 * fills the info, so the tests call it before reading any field.
 */
#include "device/netware.h"

#include <string>

#include "devicetest.h"
#include "platform/netware.h"

namespace tarvo::device {
namespace {

platform::MachineConfig networked(const std::string& user) {
  platform::MachineConfig c;
  platform::NetWareConfig n;
  n.server = "TARVO-FS1";
  n.version = 311;
  n.connections = 1000;
  n.revision = 2;
  n.connection = 7;
  n.user = user;
  // Each serial byte holds two digits, high half first: 0x12 becomes "12" and 0xAB becomes ":;".
  n.serial[0] = 0x12, n.serial[1] = 0xAB, n.serial[2] = 0x09, n.serial[3] = 0xF0;
  n.application[0] = 0x00, n.application[1] = 0xCE;
  c.netware = n;
  return c;
}

class NetWareTest : public DeviceTest {
 protected:
  NetWareTest() : DeviceTest(networked("SUPERVISOR")) {}
  const NetWareInfo& info() const { return device_.netware.info; }
};

TEST_F(NetWareTest, DetectionGathersServerUserAndSerialFacts) {
  EXPECT_EQ(detectNetWare(), 1);
  EXPECT_EQ(info().present, 1);
  EXPECT_STREQ(info().serverName, "TARVO-FS1");
  EXPECT_EQ(info().version, 311);
  EXPECT_EQ(info().maxConnections, 1000);
  EXPECT_EQ(info().revision, 2);
  EXPECT_STREQ(info().userName, "SUPERVISOR");
  // Four bits per character from '0': 10..15 come out as ':' to '?'.
  EXPECT_STREQ(info().serialNumber, "12:;09?0");
  // 0xCE splits into 12 and 14, and '0' + 12 is '<', '0' + 14 is '>'.
  EXPECT_STREQ(info().applicationNumber, "00<>");
}

// The server is present, but the user name is empty, so detection must still succeed.
class NotLoggedInTest : public DeviceTest {
 protected:
  NotLoggedInTest() : DeviceTest(networked("")) {}
};

TEST_F(NotLoggedInTest, UserNameIsEmpty) {
  EXPECT_EQ(detectNetWare(), 1);
  EXPECT_STREQ(device_.netware.info.userName, "");
  EXPECT_STREQ(device_.netware.info.serverName, "TARVO-FS1");
}

using NoNetWareTest = DeviceTest;

TEST_F(NoNetWareTest, EverythingStaysZeroOrEmpty) {
  EXPECT_EQ(detectNetWare(), 0);
  const NetWareInfo& info = device_.netware.info;
  EXPECT_EQ(info.present, 0);
  EXPECT_EQ(info.version, 0);
  EXPECT_EQ(info.maxConnections, 0);
  EXPECT_STREQ(info.serverName, "");
  EXPECT_STREQ(info.userName, "");
  EXPECT_STREQ(info.serialNumber, "");
  EXPECT_STREQ(info.applicationNumber, "");
  // Fetching without a network must simply report that there is no message.
  EXPECT_EQ(fetchBroadcast(), 0);
}

TEST_F(NetWareTest, EachFetchTakesOneMessageIntoTheSameText) {
  ASSERT_EQ(detectNetWare(), 1);
  EXPECT_EQ(fetchBroadcast(), 0);  // nothing waiting: length byte 0 with AL 0
  pc().netware().queueBroadcast("Server faehrt um 17 Uhr herunter");
  pc().netware().queueBroadcast("Bitte abmelden");
  ASSERT_EQ(fetchBroadcast(), 1);
  // The pointer is kept across the later fetches to show that they reuse the same buffer.
  const char* text = info().broadcastText;
  EXPECT_STREQ(text, "Server faehrt um 17 Uhr herunter");
  ASSERT_EQ(fetchBroadcast(), 1);
  // Compares addresses, not characters; the contents are checked separately.
  EXPECT_EQ(info().broadcastText, text);
  EXPECT_STREQ(text, "Bitte abmelden");  // the shorter text leaves nothing of the first
  EXPECT_EQ(fetchBroadcast(), 0);
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace tarvo::device
