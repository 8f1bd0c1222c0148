// A station in a room on a broker: logs in as its user, takes the messages
// to the room, to its user and to its host, and keeps trying when the
// broker is away. Driven by the real-time core's polls; its descriptor is
// readable when the connection has something to do.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/broadcastsource.h"
#include "host/mqtt/brokerclient.h"

struct mosquitto;
struct mosquitto_message;

namespace tarvo::host::mqtt {

class Station final : public BroadcastSource {
 public:
  static constexpr size_t kMaxWaiting = 16;  // messages the shell has not fetched yet
  static constexpr int kKeepAliveSeconds = 60;
  static constexpr std::chrono::milliseconds kFirstRetry{1000};
  static constexpr std::chrono::milliseconds kLastRetry{60000};
  // A broker that took the connection but has not answered the login by then is left.
  static constexpr std::chrono::milliseconds kAnswerLimit{10000};

  // Subscribes to the room's topic, `login`'s and `host`'s. Trouble with the
  // broker is told on `err` (nullptr: not told), once until it changes.
  Station(const BrokerSettings& settings, const std::string& login, const std::string& host,
          std::ostream* err);
  ~Station() override;
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Connects, and waits until the broker has answered the login and the
  // subscriptions (and sent what waited for this station) or `limit` passed.
  void start(std::chrono::milliseconds limit);
  // The connection's work without waiting, a new attempt when one is due;
  // messages taken wait in the station.
  void service();
  void poll(platform::NetWare& netware) override;
  int fd() const override { return epoll_; }

  bool loggedIn() const { return loggedIn_; }
  bool subscribed() const { return subscribed_; }
  uint64_t logins() const { return logins_; }  // how often the broker took the login
  size_t waiting() const { return received_.size(); }
  std::optional<std::string> take();  // the oldest message waiting, as the shell shows it

 private:
  static void onConnect(mosquitto*, void* self, int rc);
  static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
  static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void onDisconnect(mosquitto*, void* self, int rc);

  void attempt(std::chrono::steady_clock::time_point now);
  void lost(std::string why, std::chrono::steady_clock::time_point now);
  void tell(const std::string& trouble);
  void watch();

  BrokerClient client_;
  std::vector<std::string> topics_;
  std::ostream* err_;
  int epoll_ = -1;
  int watched_ = -1;  // the socket the epoll set holds
  uint32_t watchedEvents_ = 0;
  bool attempting_ = false;  // a connection is open or being opened
  bool loggedIn_ = false;
  bool subscribed_ = false;
  int subscription_ = -1;  // the message id of the subscription
  uint64_t logins_ = 0;
  std::string refusal_;  // why the broker refused the login, until it is handled
  std::chrono::steady_clock::time_point nextAttempt_{};
  std::chrono::steady_clock::time_point answerBy_{};
  std::chrono::milliseconds retry_ = kFirstRetry;
  std::string told_;
  std::deque<std::string> received_;
};

}  // namespace tarvo::host::mqtt
