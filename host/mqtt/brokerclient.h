// One client connection to a room's broker, driven without a thread of its
// own: the owner says when to connect and calls step() whenever it likes;
// nothing here waits but waitFor().
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/localnetware.h"
#include "platform/config.h"

struct mosquitto;

namespace tarvo::host::mqtt {

// What the client is set up with: the room's address and the login.
struct BrokerSettings {
  platform::NetWareRoom room;
  std::string user;
  std::string password;  // empty: none sent
  std::string ca;        // empty: the system's certificates
  std::string clientId;  // empty: the broker's own choice, a session that ends with the connection
  int protocol = 4;      // 4: MQTT 3.1.1, 5: MQTT 5
};

// The settings for `config`'s room as `facts`' user; empty with `error`
// when the password file cannot be used.
bool brokerSettings(const platform::MachineConfig& config, const HostFacts& facts, BrokerSettings& settings,
                    std::string& error);

class BrokerClient {
 public:
  // `owner` is what the callbacks set with callbacks() receive.
  BrokerClient(const BrokerSettings& settings, void* owner);
  ~BrokerClient();
  BrokerClient(const BrokerClient&) = delete;
  BrokerClient& operator=(const BrokerClient&) = delete;

  mosquitto* handle() const { return mosq_; }
  const BrokerSettings& settings() const { return settings_; }

  // Starts a connection without waiting for it. Empty, or why it cannot start.
  std::string connect(int keepAliveSeconds);
  // Reads and writes what the socket is ready for, and keeps the connection
  // alive. Empty, or why the connection is gone (then closed).
  std::string step();
  bool connected() const;  // a socket is open (the login may still be under way)
  void close();
  // The socket, -1 without one; whether the client has something to write.
  int socket() const;
  bool wantsWrite() const;
  // Steps until `done()` or `limit` has passed or the connection is gone.
  // Empty, or why it is gone.
  template <class Done>
  std::string waitFor(std::chrono::milliseconds limit, Done done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return {};
      waitReady(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
      if (std::string why = step(); !why.empty()) return why;
    }
    return {};
  }

 private:
  void waitReady(std::chrono::milliseconds limit) const;

  BrokerSettings settings_;
  mosquitto* mosq_ = nullptr;
};

// The text for a libmosquitto result or a CONNACK's refusal.
std::string errorText(int code);
std::string refusalText(int connack);

}  // namespace tarvo::host::mqtt
