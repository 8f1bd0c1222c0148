/*
 * Supplies the host core's RoomLink with its two functions, join and send, so that the core needs
 * no broker library itself. Both turn the configuration into BrokerSettings first; one then starts
 * a Station, the other publishes a single message.
 */
#include "host/mqtt/roomlink.h"

#include "host/mqtt/sender.h"
#include "host/mqtt/station.h"

namespace tarvo::host::mqtt {

namespace {

std::unique_ptr<BroadcastSource> join(const platform::MachineConfig& config, const HostFacts& facts,
                                      RoomLogin& login, std::ostream& err) {
  BrokerSettings settings;
  std::string error;
  if (!brokerSettings(config, facts, settings, error)) {
    err << "tarvo: no broadcasts from the room: " << error << '\n';
    return nullptr;
  }
  // The station keeps the pointer to err for later trouble, so the stream must outlive the
  // returned object.
  auto station = std::make_unique<Station>(settings, facts.loginName, facts.hostName, &err);
  station->start(std::chrono::milliseconds(kStartWaitMs));
  // A snapshot: if the wait ran out this is false, though a later poll may still complete the
  // login.
  login.loggedIn = station->loggedIn();
  login.protocol = 311;
  return station;
}

int send(const platform::MachineConfig& config, const HostFacts& facts, const std::string& topic,
         const std::string& text, std::ostream& err) {
  BrokerSettings settings;
  std::string error;
  if (!brokerSettings(config, facts, settings, error)) {
    err << "tarvo: " << error << '\n';
    return 1;
  }
  return publishMessage(settings, topic, text, err);
}

constexpr RoomLink kRoomLink{join, send};

}  // namespace

const RoomLink& roomLink() { return kRoomLink; }

}  // namespace tarvo::host::mqtt
