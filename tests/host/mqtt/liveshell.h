// A station's shell as the window runs it, without a window: the real-time
// core on the host's clock with display and input parts of the test's own
// that really sleep, the station as its broadcast source, on a thread of its
// own. What reaches the NetWare stand-in is fetched as the shell fetches it.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/mqtt/roomlink.h"
#include "host/mqtt/station.h"
#include "host/realtime.h"
#include "platform/machine.h"
#include "platform/netware.h"

namespace tarvo::host::mqtt::test {

// Parts that show nothing, have no events and sleep as asked.
class SleepingParts final : public RealTimeDisplay, public RealTimeInput {
 public:
  int show(const platform::Frame&, const platform::FrameChanges&) override { return 1; }
  void showWhole(const platform::Frame&) override {}
  void tone(uint32_t, uint64_t) override {}
  bool pump(platform::Machine&, ButtonHold&) override { return false; }
  bool waitForEvent(int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
  }
  bool canWaitQuietly() const override { return true; }
  bool waitQuietly(int ms, int fd) override {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, fd >= 0 ? 1 : 0, ms) > 0;
  }
  bool eventsUnseen() const override { return false; }
};

class LiveShell {
 public:
  // Joins as run() does for a window: waits for the login at the start, for
  // as long as a shell's start gives it unless `startLimit` says otherwise.
  LiveShell(const platform::MachineConfig& config, const std::string& login, const std::string& host,
            std::chrono::milliseconds startLimit = std::chrono::milliseconds(kStartWaitMs)) {
    std::atomic<bool> ready{false};
    thread_ = std::thread([this, config, login, host, startLimit, &ready] {
      BrokerSettings settings;
      std::string error;
      HostFacts facts{host, login, std::nullopt};
      if (!brokerSettings(config, facts, settings, error)) {
        ready = true;
        return;
      }
      Station station(settings, login, host, nullptr);
      station.start(startLimit);
      loggedInAtStart_ = station.loggedIn();
      ready = true;
      platform::MachineConfig present = config;
      present.netware = platform::NetWareConfig{};
      platform::Machine machine(present, platform::Clock::makeReal());
      SleepingParts parts;
      RealTimeFrontEnd front(machine, parts, parts);
      front.setBroadcastChannel(&station);
      while (!stop_) {
        front.sleepUntil(machine, machine.now() + 1'000'000);
        ++rounds_;
        logins_ = station.logins();
        fetch(machine);
      }
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~LiveShell() {
    stop_ = true;
    thread_.join();
  }

  bool loggedInAtStart() const { return loggedInAtStart_; }
  uint64_t rounds() const { return rounds_; }
  uint64_t logins() const { return logins_; }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Waits up to `limit` for `n` messages.
  std::vector<std::string> awaitMessages(size_t n, std::chrono::milliseconds limit) const {
    return await([&] { return messages().size() >= n; }, limit), messages();
  }
  template <class Done>
  static bool await(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  void fetch(platform::Machine& machine) {
    for (;;) {
      const uint8_t request[] = {1, 0, 0x01};
      uint8_t reply[64] = {0x3A, 0};
      machine.netware().getBroadcastMessage(request, reply);
      if (reply[2] == 0) return;
      std::lock_guard lock(mutex_);
      messages_.emplace_back(reinterpret_cast<const char*>(reply + 3), reply[2]);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> loggedInAtStart_{false};
  std::atomic<uint64_t> rounds_{0};
  std::atomic<uint64_t> logins_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::thread thread_;
};

}  // namespace tarvo::host::mqtt::test
