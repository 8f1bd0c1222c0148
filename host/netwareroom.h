// "netware = mqtt://...": a room of stations on a message broker. What the
// host core knows of it without the broker's client library: the address,
// the topics, the stand-in's facts, and the hook through which run() joins
// the room or sends to it (built above the core, in host/mqtt/).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "host/broadcastsource.h"
#include "host/localnetware.h"
#include "platform/config.h"

namespace tarvo::host {

// Reads mqtt://[USER@]HOST[:PORT]/ROOM or mqtts://... into `room`. Empty on
// success, else why not.
std::string parseRoomAddress(std::string_view address, platform::NetWareRoom& room);

// The broker's port: the address's, else the protocol's own.
uint16_t brokerPort(const platform::NetWareRoom& room);

// A name that may stand as one level of a topic: not empty, no '/', '+',
// '#', control characters or bytes that are not UTF-8.
bool isTopicLevel(std::string_view name);

// The topics of a room, all under tarvo/ROOM/.
std::string roomTopic(const platform::NetWareRoom& room);
std::string userTopic(const platform::NetWareRoom& room, std::string_view login);
std::string stationTopic(const platform::NetWareRoom& room, std::string_view host);

// The topic `to` (room, user:NAME or station:HOST) names, or empty with `error`.
std::string addressedTopic(const platform::NetWareRoom& room, std::string_view to, std::string& error);

// The broker's user: the address's, else the login name.
std::string brokerUser(const platform::NetWareRoom& room, const HostFacts& facts);
// The station's session at the broker, the same at every start of this
// user on this host.
std::string stationClientId(const HostFacts& facts);

// What the station knows once it has tried to log in.
struct RoomLogin {
  bool loggedIn = false;
  int protocol = 0;  // the protocol version the broker accepted: 311 for 3.1.1, 500 for 5
};

// The stand-in's facts for a station of `room`: the broker's host as the
// server; the user and connection 1 only when the broker took the login;
// the protocol version as the server's version; no count of connections,
// which the broker does not tell; serial and application numbers from the
// room's address and the station's session, so that every station of the
// room shows the same serial.
platform::NetWareConfig roomNetWare(const platform::NetWareRoom& room, const HostFacts& facts,
                                    const RoomLogin& login);

// The password of the password file: its first line. Empty on success, else
// why it cannot be used (also when others may read it).
std::string readPasswordFile(const std::string& path, std::string& password);

// Joins and sends, built in a library above the host core.
struct RoomLink {
  // Joins the room of `config` as this station, waiting a moment for the broker's answer so
  // that the facts at start are true; a broker that is away is tried again
  // in the background. `login` tells how it went; messages go on `err`.
  std::unique_ptr<BroadcastSource> (*join)(const platform::MachineConfig& config, const HostFacts& facts,
                                           RoomLogin& login, std::ostream& err) = nullptr;
  // Publishes `text` to `topic` and waits for the broker's answer. The exit
  // status: 0 taken, 1 (with the reason on `err`) refused, not allowed or
  // no broker.
  int (*send)(const platform::MachineConfig& config, const HostFacts& facts, const std::string& topic,
              const std::string& text, std::ostream& err) = nullptr;
};

}  // namespace tarvo::host
