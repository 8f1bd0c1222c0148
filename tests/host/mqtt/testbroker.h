// A mosquitto of the test's own on 127.0.0.1 at a free port, set up with the
// sample configuration of docs/lab/: its TLS listener with certificates made
// for the test, a password for each user (the user's name and "-pw"), the
// sample access list. And broker stand-ins that misbehave.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/childprocess.h"
#include "common/loopback.h"
#include "common/tempdir.h"
#include "host/localnetware.h"
#include "host/machinefile.h"
#include "platform/config.h"

namespace tarvo::host::mqtt::test {

using tarvo::test::Finished;
using tarvo::test::runProgram;
using tarvo::test::TempDir;

using tarvo::test::answersAt;
using tarvo::test::freePort;

inline std::string slurp(const std::string& path) {
  std::ostringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

class TestBroker {
 public:
  static constexpr const char* kUsers[] = {"admin", "anna", "ben", "carla"};

  TestBroker() : port_(freePort()) {
    const std::string lab = std::string(TARVO_SOURCE_DIR) + "/docs/lab/";
    for (const char* folder : {"certs", "other"}) {
      const Finished made = runProgram({"sh", lab + "make-certificates.sh", dir_.path(folder), "127.0.0.1",
                                        "2"});
      if (made.status != 0) throw std::runtime_error("make-certificates.sh: " + made.err);
    }
    const std::string passwords = dir_.path("passwd");
    for (const char* user : kUsers) {
      std::vector<std::string> argv = {"mosquitto_passwd", "-b", passwords, user, std::string(user) + "-pw"};
      if (user == kUsers[0]) argv.insert(argv.begin() + 1, "-c");
      if (runProgram(argv).status != 0) throw std::runtime_error("mosquitto_passwd failed");
      writePrivate(std::string(user) + ".pw", std::string(user) + "-pw\n");
    }
    writePrivate("wrong.pw", "not-the-password\n");
    ::chmod(passwords.c_str(), 0600);

    // The sample as it stands, but for where its files are and the port.
    std::istringstream sample(slurp(lab + "mosquitto.conf"));
    std::string config, line;
    while (std::getline(sample, line)) {
      const std::string key = line.substr(0, line.find(' '));
      if (key == "listener") line = "listener " + std::to_string(port_) + " 127.0.0.1";
      else if (key == "certfile") line = "certfile " + dir_.path("certs/broker.crt");
      else if (key == "keyfile") line = "keyfile " + dir_.path("certs/broker.key");
      else if (key == "password_file") line = "password_file " + passwords;
      else if (key == "acl_file") line = "acl_file " + lab + "tarvo.acl";
      else if (key == "persistence_location") line = "persistence_location " + dir_.path("") + "/";
      config += line + "\n";
    }
    // Run as the test's user, whom the files belong to.
    config += "user " + readHostFacts().loginName + "\n";
    dir_.write("mosquitto.conf", config);
    start();
  }
  ~TestBroker() { kill(); }
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  void start() {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const std::string log = dir_.path("mosquitto.log");
      FILE* out = std::freopen(log.c_str(), "a", stderr);
      if (!out) _exit(126);
      ::dup2(2, 1);
      execlp("mosquitto", "mosquitto", "-c", dir_.path("mosquitto.conf").c_str(), nullptr);
      _exit(127);
    }
    if (!answersAt(port_, std::chrono::seconds(10)))
      throw std::runtime_error("mosquitto did not start: " + slurp(dir_.path("mosquitto.log")));
  }
  // As a crash does: no goodbye to anyone.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  uint16_t port() const { return port_; }
  std::string path(const std::string& name) const { return dir_.path(name); }

  // The machine settings of `user`'s station or sender, its password file
  // `passwordFile` (default: the user's own) and trusting `ca` (default:
  // the room's authority).
  std::vector<std::pair<std::string, std::string>> settings(const std::string& user,
                                                            const std::string& passwordFile = {},
                                                            const std::string& ca = {}) const {
    return {{"netware", "mqtts://" + user + "@127.0.0.1:" + std::to_string(port_) + "/lab"},
            {"netware.password-file", passwordFile.empty() ? dir_.path(user + ".pw") : passwordFile},
            {"netware.ca", ca.empty() ? dir_.path("certs/ca.crt") : ca}};
  }
  platform::MachineConfig config(const std::string& user, const std::string& passwordFile = {},
                                 const std::string& ca = {}) const {
    platform::MachineConfig c;
    for (const auto& [key, value] : settings(user, passwordFile, ca))
      if (std::string why = applySetting(c, key, value, ""); !why.empty()) throw std::runtime_error(why);
    return c;
  }

  // tarvo --send as `user`, to `to` (empty: no --to).
  Finished send(const std::string& user, const std::string& to, const std::string& text,
                const std::string& passwordFile = {}, const std::string& ca = {}) const {
    std::vector<std::string> argv = {TARVO_BINARY};
    for (const auto& [key, value] : settings(user, passwordFile, ca))
      argv.push_back("--set=" + key + "=" + value);
    if (!to.empty()) argv.insert(argv.end(), {"--to", to});
    argv.insert(argv.end(), {"--send", text});
    return runProgram(argv);
  }

 private:
  void writePrivate(const std::string& name, const std::string& text) const {
    const std::string path = dir_.write(name, text);
    ::chmod(path.c_str(), 0600);
  }

  TempDir dir_{"tarvo-broker"};
  uint16_t port_;
  pid_t pid_ = -1;
};

// A broker stand-in at a free port that takes every connection and then
// sends `garbage` (empty: nothing at all, ever), counting the connections.
class BadBroker {
 public:
  explicit BadBroker(std::string garbage) : garbage_(std::move(garbage)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BadBroker() {
    stop_ = true;
    thread_.join();
    for (int fd : taken_) ::close(fd);
    ::close(listener_);
  }
  uint16_t port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      if (!garbage_.empty()) (void)!::send(fd, garbage_.data(), garbage_.size(), MSG_NOSIGNAL);
      taken_.push_back(fd);  // held open, never read
    }
  }

  std::string garbage_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<int> taken_;
  std::thread thread_;
};

}  // namespace tarvo::host::mqtt::test
