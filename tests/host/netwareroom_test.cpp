// A room on a broker as the host core knows it: the address, the topics,
// the stand-in's facts and the password file.
#include "host/netwareroom.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host/machinefile.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

using platform::NetWareRoom;

TEST(RoomAddress, ReadsEveryPartAndRefusesWhatIsNoAddressSayingWhy) {
  struct Good {
    const char* address;
    bool tls;
    const char* user;
    const char* host;
    uint16_t port;
    const char* room;
  } good[] = {
      {"mqtt://broker/lab", false, "", "broker", 0, "lab"},
      {"mqtts://admin@broker.school.example:8884/raum-12", true, "admin", "broker.school.example", 8884,
       "raum-12"},
      {"mqtt://127.0.0.1:1883/Raum\xC3\xBC", false, "", "127.0.0.1", 1883, "Raum\xC3\xBC"},
      {"mqtt://a@b@[::1]:99/x", false, "a@b", "::1", 99, "x"},
  };
  for (const Good& g : good) {
    NetWareRoom room;
    EXPECT_EQ(parseRoomAddress(g.address, room), "") << g.address;
    EXPECT_EQ(room.tls, g.tls) << g.address;
    EXPECT_EQ(room.user, g.user) << g.address;
    EXPECT_EQ(room.host, g.host) << g.address;
    EXPECT_EQ(room.port, g.port) << g.address;
    EXPECT_EQ(room.room, g.room) << g.address;
  }
  struct Bad {
    const char* address;
    const char* reason;
  } bad[] = {
      {"http://broker/lab", "not mqtt:// or mqtts://"},
      {"mqtt://broker", "no /ROOM after the broker"},
      {"mqtt://broker/", "the room needs a name without '/', '+' or '#'"},
      {"mqtt://broker/a/b", "the room needs a name without '/', '+' or '#'"},
      {"mqtt://broker/#", "the room needs a name without '/', '+' or '#'"},
      {"mqtt://:1883/lab", "no broker host"},
      {"mqtt://broker:0/lab", "the port needs a number from 1 to 65535"},
      {"mqtt://broker:65536/lab", "the port needs a number from 1 to 65535"},
      {"mqtt://broker:x/lab", "the port needs a number from 1 to 65535"},
      {"mqtt://user:secret@broker/lab", "the user needs a name (a password goes in netware.password-file)"},
      {"mqtt://@broker/lab", "the user needs a name (a password goes in netware.password-file)"},
      {"mqtt://[::1/lab", "no ] after the address"},
      {"mqtt://bro ker/lab", "not a host name"},
  };
  for (const Bad& b : bad) {
    NetWareRoom room;
    room.host = "kept";
    EXPECT_EQ(parseRoomAddress(b.address, room), b.reason) << b.address;
    EXPECT_EQ(room.host, "kept") << b.address;
  }
  auto port = [](bool tls, uint16_t given) {
    NetWareRoom room;
    room.tls = tls;
    room.port = given;
    return brokerPort(room);
  };
  EXPECT_EQ(port(false, 0), 1883);
  EXPECT_EQ(port(true, 0), 8883);
  EXPECT_EQ(port(true, 9000), 9000);
}

TEST(RoomAddress, IsTheNetWareSettingAndGoesWithAPasswordFileOfTheUserAlone) {
  test::TempDir dir("tarvo-room");
  platform::MachineConfig config;
  EXPECT_EQ(applySetting(config, "netware", "mqtts://anna@broker:8884/lab", ""), "");
  ASSERT_TRUE(config.netwareRoom);
  EXPECT_TRUE(config.netware) << "the stand-in is present";
  EXPECT_EQ(config.netwareRoom->user, "anna");
  EXPECT_EQ(applySetting(config, "netware", "local", ""), "");
  EXPECT_FALSE(config.netwareRoom) << "another netware setting replaces the room";
  EXPECT_EQ(applySetting(config, "netware", "mqtt://broker", ""),
            "netware: no /ROOM after the broker: mqtt://broker");

  const std::string secret = dir.write("secret", "s3cret\nignored\n");
  ::chmod(secret.c_str(), 0644);
  EXPECT_EQ(applySetting(config, "netware.password-file", "secret", dir.path().string()),
            "netware.password-file: " + secret + ": others may read it (mode 0644; chmod 600 it)");
  EXPECT_EQ(config.netwarePasswordFile, "");
  ::chmod(secret.c_str(), 0600);
  EXPECT_EQ(applySetting(config, "netware.password-file", "secret", dir.path().string()), "");
  EXPECT_EQ(config.netwarePasswordFile, secret);
  std::string password;
  EXPECT_EQ(readPasswordFile(secret, password), "");
  EXPECT_EQ(password, "s3cret") << "the first line";
  EXPECT_EQ(applySetting(config, "netware.password-file", dir.path().string(), ""),
            "netware.password-file: " + dir.path().string() + ": not a file");
  EXPECT_NE(applySetting(config, "netware.ca", dir.path("none.pem"), ""), "");
  EXPECT_EQ(applySetting(config, "netware.ca", secret, ""), "");
  EXPECT_EQ(config.netwareCa, secret);
}

TEST(RoomTopics, StandUnderTheRoomAndToNamesOneOfThem) {
  NetWareRoom room;
  room.room = "lab";
  EXPECT_EQ(roomTopic(room), "tarvo/lab/room");
  EXPECT_EQ(userTopic(room, "anna"), "tarvo/lab/user/anna");
  EXPECT_EQ(stationTopic(room, "pc07"), "tarvo/lab/station/pc07");
  struct Case {
    const char* to;
    const char* topic;  // empty: refused
  } cases[] = {
      {"room", "tarvo/lab/room"},
      {"user:anna", "tarvo/lab/user/anna"},
      {"station:pc07", "tarvo/lab/station/pc07"},
      {"user:", ""},
      {"user:a/b", ""},
      {"station:+", ""},
      {"all", ""},
      {"Room", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(addressedTopic(room, c.to, error), c.topic) << c.to;
    EXPECT_EQ(error.empty(), c.topic[0] != 0) << c.to << ": " << error;
  }
}

TEST(RoomFacts, TellTheBrokerAsServerAndTheUserOnlyWhenLoggedIn) {
  NetWareRoom room;
  room.host = "broker.lab";
  room.room = "lab";
  HostFacts anna{"pc07", "anna", std::nullopt};
  const platform::NetWareConfig in = roomNetWare(room, anna, RoomLogin{true, 311});
  EXPECT_EQ(in.server, "BROKER.LAB");
  EXPECT_EQ(in.user, "ANNA");
  EXPECT_EQ(in.version, 311);
  EXPECT_EQ(in.connection, 1);
  EXPECT_EQ(in.connections, 0);
  for (uint8_t b : in.serial) EXPECT_TRUE((b >> 4) < 10 && (b & 15) < 10) << "digits only";

  const platform::NetWareConfig out = roomNetWare(room, anna, RoomLogin{false, 311});
  EXPECT_EQ(out.server, "BROKER.LAB");
  EXPECT_EQ(out.user, "") << "F5 says not logged in";
  EXPECT_EQ(out.connection, 0);

  // Every station of the room shows the room's serial; the application
  // number is the station's session.
  const platform::NetWareConfig ben = roomNetWare(room, HostFacts{"pc08", "ben", std::nullopt},
                                                  RoomLogin{true, 311});
  EXPECT_EQ(std::string(ben.serial, ben.serial + 4), std::string(in.serial, in.serial + 4));
  EXPECT_NE(std::string(ben.application, ben.application + 2),
            std::string(in.application, in.application + 2));
  NetWareRoom other = room;
  other.room = "lab2";
  const platform::NetWareConfig elsewhere = roomNetWare(other, anna, RoomLogin{true, 311});
  EXPECT_NE(std::string(elsewhere.serial, elsewhere.serial + 4), std::string(in.serial, in.serial + 4));
}

}  // namespace
}  // namespace tarvo::host
