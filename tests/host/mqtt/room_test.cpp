// Stations and senders of a room on a real mosquitto with the sample
// configuration: who gets what, who may send, what the broker refuses, the
// messages that wait, and a broker that goes away or misbehaves.
#include <gtest/gtest.h>

#include <sstream>

#include "host/mqtt/brokerclient.h"
#include "host/mqtt/roomlink.h"
#include "host/mqtt/station.h"
#include "host/netwareroom.h"
#include "liveshell.h"
#include "testbroker.h"

namespace tarvo::host::mqtt {
namespace {

using namespace std::chrono_literals;
using test::BadBroker;
using test::LiveShell;
using test::TestBroker;
using Texts = std::vector<std::string>;

// A station of `user` on `host` that is not running a shell.
Station station(const TestBroker& broker, const std::string& user, const std::string& host) {
  BrokerSettings settings;
  std::string error;
  EXPECT_TRUE(brokerSettings(broker.config(user), HostFacts{host, user, std::nullopt}, settings, error))
      << error;
  return Station(settings, user, host, nullptr);
}

// A broker slowed down by a loaded machine gets longer to take the logins
// than a shell's start gives it: who gets what is tested here.
constexpr std::chrono::milliseconds kLoadedStart = 20s;

TEST(MqttRoom, BroadcastsToTheRoomAUserOrAStationReachExactlyItsShells) {
  TestBroker broker;
  LiveShell anna(broker.config("anna"), "anna", "pc1", kLoadedStart);
  LiveShell ben(broker.config("ben"), "ben", "pc2", kLoadedStart);
  LiveShell carla(broker.config("carla"), "carla", "pc3", kLoadedStart);
  for (const LiveShell* s : {&anna, &ben, &carla}) ASSERT_TRUE(s->loggedInAtStart());

  struct Send {
    const char* from;
    const char* to;
    const char* text;
  } sends[] = {
      {"admin", "", "Bitte alle abmelden"},
      {"admin", "user:ben",
       "Ben: Drucker leer \xE2\x80\x93 gr\xC3\xBC\xC3\x9F"
       "e"},
      {"anna", "station:pc3", "an den Rechner pc3"},
      {"ben", "user:anna", "Zeile eins\nZeile zwei"},
  };
  for (const Send& s : sends) {
    const test::Finished sent = broker.send(s.from, s.to, s.text);
    EXPECT_EQ(sent.status, 0) << s.from << " to " << s.to << ": " << sent.err;
  }
  EXPECT_EQ(anna.awaitMessages(2, 5s), (Texts{"Bitte alle abmelden", "Zeile eins"}));
  EXPECT_EQ(ben.awaitMessages(2, 5s), (Texts{"Bitte alle abmelden",
                                             "Ben: Drucker leer ? gr\x81\xE1"
                                             "e"}));
  EXPECT_EQ(carla.awaitMessages(2, 5s), (Texts{"Bitte alle abmelden", "an den Rechner pc3"}));
  // Nothing more comes to anyone: one more message to each tells.
  broker.send("admin", "", "Ende");
  for (const LiveShell* s : {&anna, &ben, &carla}) EXPECT_EQ(s->awaitMessages(3, 5s).size(), 3u);
}

TEST(MqttRoom, OnlyAnAdministratorMaySendToTheWholeRoom) {
  TestBroker broker;
  LiveShell ben(broker.config("ben"), "ben", "pc2", kLoadedStart);
  struct Case {
    const char* from;
    const char* to;
    int status;
    const char* says;  // in the error output
  } cases[] = {
      {"anna", "", 1, "not allowed: the broker at 127.0.0.1:"},
      {"anna", "room", 1, "does not let anna send to tarvo/lab/room"},
      {"anna", "user:ben", 0, ""},
      {"admin", "room", 0, ""},
      {"anna", "everyone", 2, "--to needs room, user:NAME or station:HOST"},
      {"anna", "user:a/b", 2, "the name may not be empty or hold '/', '+' or '#'"},
  };
  for (const Case& c : cases) {
    const test::Finished sent = broker.send(c.from, c.to, "Hallo");
    EXPECT_EQ(sent.status, c.status) << c.from << " to " << c.to << ": " << sent.err;
    EXPECT_NE(sent.err.find(c.says), std::string::npos) << sent.err;
  }
  EXPECT_EQ(ben.awaitMessages(2, 5s), (Texts{"Hallo", "Hallo"})) << "anna's to ben and admin's to the room";
}

TEST(MqttRoom, AWrongPasswordAndAnUntrustedCertificateAreRefused) {
  TestBroker broker;
  const std::string wrong = broker.path("wrong.pw"), otherCa = broker.path("other/ca.crt");
  const test::Finished badPassword = broker.send("admin", "", "x", wrong);
  EXPECT_EQ(badPassword.status, 1);
  EXPECT_NE(badPassword.err.find("refused: wrong user name or password"), std::string::npos)
      << badPassword.err;
  const test::Finished untrusted = broker.send("admin", "", "x", {}, otherCa);
  EXPECT_EQ(untrusted.status, 1);
  EXPECT_NE(untrusted.err.find("the broker's certificate is not trusted"), std::string::npos)
      << untrusted.err;

  // A station the broker refuses starts all the same, not logged in, and says why.
  for (const auto& [password, ca, says] :
       {std::tuple{wrong, std::string(), "wrong user name or password"},
        std::tuple{std::string(), otherCa, "certificate is not trusted"}}) {
    std::ostringstream err;
    RoomLogin login{true, 0};
    const HostFacts facts{"pc1", "anna", std::nullopt};
    const auto source = roomLink().join(broker.config("anna", password, ca), facts, login, err);
    EXPECT_TRUE(source);
    EXPECT_FALSE(login.loggedIn);
    EXPECT_NE(err.str().find(says), std::string::npos) << err.str();
  }
}

TEST(MqttRoom, WhatWasSentWhileTheShellDidNotRunIsThereAtItsNextStartSixteenAtMost) {
  TestBroker broker;
  station(broker, "anna", "pc1").start(kLoadedStart);  // the session begins
  ASSERT_EQ(broker.send("admin", "user:anna", "Während des Programms").status, 0);
  {
    Station next = station(broker, "anna", "pc1");
    next.start(kLoadedStart);
    ASSERT_TRUE(next.loggedIn());
    ASSERT_TRUE(LiveShell::await([&] { return next.service(), next.waiting() == 1; }, 3s));
    EXPECT_EQ(next.take(), "W\x84hrend des Programms");
  }
  // Another user on the same station does not get anna's.
  Station ben = station(broker, "ben", "pc1");
  ben.start(kLoadedStart);
  for (int i = 0; i < 18; ++i)
    ASSERT_EQ(broker.send("admin", "user:anna", "Nr. " + std::to_string(i)).status, 0);
  Station later = station(broker, "anna", "pc1");
  later.start(kLoadedStart);
  LiveShell::await([&] { return later.service(), later.waiting() >= Station::kMaxWaiting; }, 3s);
  for (int i = 0; i < 20; ++i) later.service();
  ASSERT_EQ(later.waiting(), Station::kMaxWaiting);
  EXPECT_EQ(later.take(), "Nr. 0");
  ben.service();
  EXPECT_EQ(ben.waiting(), 0u);
}

TEST(MqttRoom, ShellsLogInAgainWhenTheBrokerComesBackAndTheNextMessageArrives) {
  TestBroker broker;
  LiveShell anna(broker.config("anna"), "anna", "pc1", kLoadedStart);
  LiveShell ben(broker.config("ben"), "ben", "pc2", kLoadedStart);
  ASSERT_TRUE(anna.loggedInAtStart() && ben.loggedInAtStart());
  broker.kill();
  const uint64_t rounds = anna.rounds();
  ASSERT_TRUE(LiveShell::await([&] { return anna.rounds() > rounds + 1; }, 5s)) << "the shell runs on";
  broker.start();
  for (const LiveShell* s : {&anna, &ben})
    ASSERT_TRUE(LiveShell::await([&] { return s->logins() == 2; }, 10s)) << "logged in again";
  ASSERT_EQ(broker.send("admin", "", "Wieder da").status, 0);
  EXPECT_EQ(anna.awaitMessages(1, 5s), Texts{"Wieder da"});
  EXPECT_EQ(ben.awaitMessages(1, 5s), Texts{"Wieder da"});
}

TEST(MqttRoom, WithoutABrokerTheShellStartsNotLoggedInAndTheSenderSaysSo) {
  const uint16_t port = test::freePort();
  platform::MachineConfig config;
  ASSERT_EQ(applySetting(config, "netware", "mqtt://127.0.0.1:" + std::to_string(port) + "/lab", ""), "");
  std::ostringstream err;
  RoomLogin login{true, 0};
  EXPECT_TRUE(roomLink().join(config, HostFacts{"pc1", "anna", std::nullopt}, login, err));
  EXPECT_FALSE(login.loggedIn);
  EXPECT_NE(err.str().find("Connection refused; trying again in the background"), std::string::npos)
      << err.str();

  const test::Finished sent = test::runProgram({TARVO_BINARY, "--set",
                                                "netware=mqtt://127.0.0.1:" + std::to_string(port) + "/lab",
                                                "--send", "x"});
  EXPECT_EQ(sent.status, 1);
  EXPECT_NE(sent.err.find("no broker at 127.0.0.1:"), std::string::npos) << sent.err;
}

TEST(MqttRoom, ABrokerThatSendsGarbageOrStallsNeverStallsTheShell) {
  struct Case {
    std::string garbage;
    bool endsAtOnce;  // what the station can tell is no MQTT at once
  } cases[] = {
      {std::string("\x00\x00 garbage", 10), true},      // a packet of no kind
      {std::string("\xF0\xFF\xFF\xFF\x7F", 5), false},  // one of 256 MB that never comes
      {std::string(), false},                           // not a byte, ever
  };
  for (const Case& c : cases) {
    const std::string& garbage = c.garbage;
    BadBroker bad(garbage);
    platform::MachineConfig config;
    ASSERT_EQ(applySetting(config, "netware", "mqtt://127.0.0.1:" + std::to_string(bad.port()) + "/lab", ""),
              "");
    LiveShell shell(config, "anna", "pc1");
    EXPECT_FALSE(shell.loggedInAtStart());
    // The shell goes round and round while the connection goes nowhere, and
    // the station tries again after a pause, not at once and again.
    ASSERT_TRUE(LiveShell::await([&] { return shell.rounds() >= 3; }, 6s)) << shell.rounds();
    if (c.endsAtOnce) {
      EXPECT_TRUE(LiveShell::await([&] { return bad.connections() >= 2; }, 4s));
      EXPECT_LE(bad.connections(), 4) << "tries with back-off";
    }
  }
}

}  // namespace
}  // namespace tarvo::host::mqtt
