// 200 stations of one room, the station's own connection code from one
// process, on a mosquitto of the benchmark's own on 127.0.0.1: how long
// until all have logged in, and from one room broadcast sent until the last
// station has it.
//
//     build/bench/mqtt_room_bench [--stations 200] [--rounds 5]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback.h"
#include "host/mqtt/sender.h"
#include "host/mqtt/station.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvo::host::mqtt::BrokerSettings;
using tarvo::host::mqtt::Station;
using tarvo::test::answersAt;
using tarvo::test::freePort;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs every station's work until `done` or 20 seconds; waits on all their
// descriptors at once, as 200 cores would each wait on one.
template <class Done>
bool drive(std::vector<std::unique_ptr<Station>>& stations, int epoll, Done done) {
  // The limit covers one call, so the login and each broadcast round get 20 seconds of their own.
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (Clock::now() > end) return false;
    // The events are never looked at: the wait only ends early when a descriptor is ready, and
    // then every station is serviced. So 64 slots are enough for 200 stations, and a station with
    // nothing to read still gets its turn after 10 ms at the latest.
    epoll_event events[64];
    ::epoll_wait(epoll, events, 64, 10);
    for (auto& s : stations) s->service();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200, rounds = 5;
  // Arguments are taken in pairs; an unknown name is skipped together with its value, and a last
  // name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--stations")) count = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tarvo-room-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const uint16_t port = freePort();
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the broker is forked to read it.
  std::ofstream(dir / "mosquitto.conf") << "listener " << port << " 127.0.0.1\nallow_anonymous true\n"
                                        << "persistence false\nmax_queued_messages 16\n";
  const pid_t broker = fork();
  if (broker == 0) {
    const std::string log = (dir / "mosquitto.log").string();
    // The broker's output goes to the log, stdout following stderr, so that it does not mix with
    // the figures. The child leaves by _exit, which neither runs the parent's exit handlers nor
    // flushes its copied buffers.
    if (!std::freopen(log.c_str(), "w", stderr)) _exit(126);
    ::dup2(2, 1);
    execlp("mosquitto", "mosquitto", "-c", (dir / "mosquitto.conf").c_str(), nullptr);
    _exit(127);
  }
  // Every way out after the fork goes through here. The broker is reaped before its directory is
  // removed, and the status is handed back so that callers can return the call itself.
  auto finish = [&](int status) {
    ::kill(broker, SIGTERM);
    ::waitpid(broker, nullptr, 0);
    fs::remove_all(dir);
    return status;
  };
  // This also catches a mosquitto that could not be executed: the child has then exited and
  // nothing answers on the port.
  if (!answersAt(port, std::chrono::seconds(5))) {
    std::fprintf(stderr, "mqtt_room_bench: mosquitto did not start\n");
    return finish(1);
  }

  BrokerSettings base;
  base.room.host = "127.0.0.1";
  base.room.port = port;
  base.room.room = "bench";
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  std::vector<std::unique_ptr<Station>> stations;
  // Taken before the first station is made, so the login figure includes creating and starting all
  // of them.
  const auto joinStart = Clock::now();
  for (int i = 0; i < count; ++i) {
    BrokerSettings s = base;
    char user[16], host[16];
    std::snprintf(user, sizeof user, "user%03d", i);
    std::snprintf(host, sizeof host, "pc%03d", i);
    s.user = user;
    // Each id must be unique, because an MQTT broker drops an existing connection when another
    // client logs in with its id. Station 7 becomes tarvo-user007@pc007.
    s.clientId = std::string("tarvo-") + user + "@" + host;
    stations.push_back(std::make_unique<Station>(s, user, host, nullptr));
    stations.back()->start(std::chrono::milliseconds(0));
    epoll_event e{};
    e.events = EPOLLIN;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, stations.back()->fd(), &e);
  }
  const bool joined = drive(stations, epoll, [&] {
    return std::all_of(stations.begin(), stations.end(), [](auto& s) { return s->subscribed(); });
  });
  if (!joined) {
    std::fprintf(stderr, "mqtt_room_bench: not every station logged in\n");
    return finish(1);
  }
  std::printf("%d stations logged in and subscribed in %.1f ms\n", count, ms(Clock::now() - joinStart));

  BrokerSettings sender = base;
  sender.user = "admin";
  sender.clientId.clear();
  std::vector<double> lasts;
  for (int r = 0; r < rounds; ++r) {
    std::ostringstream quiet;
    const auto sent = Clock::now();
    // The stations share this thread, so none is serviced until the call returns. Their arrival
    // times below are therefore never earlier than the acknowledgement.
    if (tarvo::host::mqtt::publishMessage(sender, "tarvo/bench/room", "Bitte alle abmelden", quiet) != 0) {
      std::fprintf(stderr, "mqtt_room_bench: %s", quiet.str().c_str());
      return finish(1);
    }
    const auto acknowledged = Clock::now();
    // A default time point means that the station has not received the broadcast yet.
    std::vector<Clock::time_point> got(stations.size());
    size_t have = 0;
    // drive() runs this check between its sweeps over all stations, so an arrival is stamped after
    // the whole sweep that brought it, not at the moment its own station read it. A stamped
    // station is not asked again, which counts it once.
    const bool all = drive(stations, epoll, [&] {
      for (size_t i = 0; i < stations.size(); ++i)
        if (got[i] == Clock::time_point{} && stations[i]->take()) got[i] = Clock::now(), ++have;
      return have == stations.size();
    });
    if (!all) {
      std::fprintf(stderr, "mqtt_room_bench: %zu of %zu stations got the broadcast\n", have, stations.size());
      return finish(1);
    }
    const auto [first, last] = std::minmax_element(got.begin(), got.end());
    lasts.push_back(ms(*last - sent));
    std::printf("round %d: acknowledged after %.2f ms; first station %.2f ms, last %.2f ms after sending\n",
                r + 1, ms(acknowledged - sent), ms(*first - sent), ms(*last - sent));
  }
  // Sorted for the median: 5 rounds give the element at index 2, the middle one; with 4 rounds it
  // is also index 2, the upper of the two middle values.
  std::sort(lasts.begin(), lasts.end());
  std::printf(
      "median time to the last of %d stations: %.2f ms (the sender's connection and login included)\n", count,
      lasts[lasts.size() / 2]);
  ::close(epoll);
  stations.clear();
  return finish(0);
}
