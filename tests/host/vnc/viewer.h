// A VNC viewer made with libvncclient, and a child tarvo whose messages the
// test can read while it runs, for the VNC front end's tests.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <rfb/rfbclient.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/loopback.h"
#include "common/tempdir.h"
#include "platform/scanout.h"

namespace tarvo::host::test {

using Clock = std::chrono::steady_clock;

inline void quietClientLog(const char*, ...) {}

using tarvo::test::connectTcp;
using tarvo::test::freePort;
using tarvo::test::portFree;

// Reads what arrives on `s` until it closes or `ms` pass; true when it closed.
inline bool closedWithin(int s, int ms, std::string* got = nullptr) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  char buf[4096];
  while (Clock::now() < end) {
    pollfd p{s, POLLIN, 0};
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) return true;
    if (got) got->append(buf, size_t(n));
  }
  return false;
}

class Viewer {
 public:
  static constexpr int kWidth = platform::Frame::kWidth;
  static constexpr int kHeight = platform::Frame::kHeight;

  Viewer() = default;
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  ~Viewer() {
    if (!client_) return;
    free(client_->frameBuffer);  // the viewer's to free, not the library's
    rfbClientCleanup(client_);
  }

  // Connects and asks for the whole frame; false when the server refused.
  bool connect(const std::string& host, int port, const std::string& password = {},
               const char* encodings = nullptr) {
    rfbClientLog = quietClientLog;
    rfbClientErr = quietClientLog;
    client_ = rfbGetClient(8, 3, 4);
    client_->format.redShift = 16;  // 0x00RRGGBB words, as the frame's
    client_->format.greenShift = 8;
    client_->format.blueShift = 0;
    free(client_->serverHost);
    client_->serverHost = strdup(host.c_str());
    client_->serverPort = port;
    if (encodings) client_->appData.encodingsString = encodings;
    rfbClientSetClientData(client_, &kTag, this);
    password_ = password;
    client_->GetPassword = [](rfbClient* c) -> char* {
      return self(c).password_.empty() ? nullptr : strdup(self(c).password_.c_str());
    };
    client_->GotFrameBufferUpdate = [](rfbClient* c, int x, int y, int w, int h) {
      self(c).rects.push_back({x, y, w, h});
    };
    client_->FinishedFrameBufferUpdate = [](rfbClient* c) { ++self(c).updates; };
    client_->Bell = [](rfbClient* c) { ++self(c).bells; };
    if (!rfbInitClient(client_, nullptr, nullptr)) {
      client_ = nullptr;  // rfbInitClient cleans up after itself
      return false;
    }
    return true;
  }

  // Handles the server's messages until `done` holds, the connection closes
  // or `ms` pass; returns `done()`.
  bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (closed || Clock::now() >= end) return done();
      // Messages that came in one read wait in the client's buffer, not
      // on the socket.
      const int n = client_->buffered > 0 ? 1 : WaitForMessage(client_, 20'000);
      if (n < 0 || (n > 0 && !HandleRFBServerMessage(client_))) closed = true;
    }
    return true;
  }
  // Handles messages for `ms`.
  void pumpFor(int ms) {
    waitFor([] { return false; }, ms);
  }
  // Handles messages until none came for `quietMs` (at most `ms` in all).
  void settle(int quietMs = 300, int ms = 8000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && !closed) {
      const int before = updates;
      pumpFor(quietMs);
      if (updates == before) return;
    }
  }

  uint32_t pixel(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(client_->frameBuffer)[size_t(y) * kWidth + x] & 0xFFFFFF;
  }
  const uint32_t* pixels() const { return reinterpret_cast<const uint32_t*>(client_->frameBuffer); }
  bool sameAs(const uint32_t* rgb, std::string* why = nullptr) const { return sameAs(rgb, why, false); }
  // The same, leaving out the shell's clock in the top right corner (dial,
  // time and date): a VNC shell runs on the host's clock, whose minute may
  // turn between its screenshot and the viewer's look.
  bool sameBesideTheClock(const uint32_t* rgb, std::string* why = nullptr) const { return sameAs(rgb, why, true); }
  bool sameAs(const uint32_t* rgb, std::string* why, bool besideTheClock) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < (besideTheClock && y < 80 ? 520 : kWidth); ++x)
        if (pixel(x, y) != (rgb[size_t(y) * kWidth + x] & 0xFFFFFF)) {
          if (why) {
            std::ostringstream s;
            s << "first difference at " << x << "," << y << ": " << std::hex << pixel(x, y)
              << " against " << rgb[size_t(y) * kWidth + x];
            *why = s.str();
          }
          return false;
        }
    return true;
  }
  void key(uint32_t keysym, bool down) { SendKeyEvent(client_, keysym, down); }
  void tap(uint32_t keysym) {
    key(keysym, true);
    key(keysym, false);
  }
  void pointer(int x, int y, int mask) { SendPointerEvent(client_, x, y, mask); }
  void click(int x, int y) {
    pointer(x, y, 0);
    pointer(x, y, 1);
    pointer(x, y, 0);
  }
  rfbClient* client() { return client_; }

  struct Rect {
    int x, y, w, h;
  };
  std::vector<Rect> rects;  // every rectangle received
  int updates = 0;          // framebuffer updates received whole
  int bells = 0;
  bool closed = false;

 private:
  static inline int kTag;
  static Viewer& self(rfbClient* c) { return *static_cast<Viewer*>(rfbClientGetClientData(c, &kTag)); }

  rfbClient* client_ = nullptr;
  std::string password_;
};

// Held by a test whose shell looks for the first free port from 5900: two
// such shells started at once could both find the same one free.
class FirstFreePortLock {
 public:
  FirstFreePortLock() : fd_(::open("/tmp/tarvo-tests-vnc-first-free-port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FirstFreePortLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FirstFreePortLock(const FirstFreePortLock&) = delete;
  FirstFreePortLock& operator=(const FirstFreePortLock&) = delete;

 private:
  int fd_;
};

// tarvo as a child process: its messages go to a file that the test reads
// while it runs.
class Child {
 public:
  // `env`: NAME=VALUE set for it alone.
  Child(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env = {}) {
    errPath_ = dir_.path("err");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(err, 1);
      dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(TARVO_BINARY)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  std::string messages() const {
    std::ifstream in(errPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits up to `ms` for a message line matching `pattern`; its first group.
  std::string waitForMessage(const std::string& pattern, int ms = 10'000) const {
    const std::regex re(pattern);
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
      std::smatch m;
      const std::string text = messages();
      if (std::regex_search(text, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
      usleep(10'000);
    } while (Clock::now() < end && !exitedNow());
    return {};
  }
  // The exit status within `ms` (-1: still running, or killed by a signal).
  int wait(int ms = 10'000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!exitedNow() && Clock::now() < end) usleep(10'000);
    return exited_ ? status_ : -1;
  }

 private:
  bool exitedNow() const {
    if (exited_) return true;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) != pid_) return false;
    exited_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
  }

  tarvo::test::TempDir dir_{"tarvo-vnc"};
  std::string errPath_;
  pid_t pid_ = -1;
  mutable bool exited_ = false;
  mutable int status_ = -1;
};

}  // namespace tarvo::host::test
