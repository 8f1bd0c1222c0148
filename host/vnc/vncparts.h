// A VNC server (libvncserver) as the display and input parts of a real-time
// front end: the frame at its native size to every viewer, only what changed
// marked; the viewers' keys, pointer and buttons as the PC's; the speaker's
// tones as the bell. The server's own threads talk to the viewers, so a slow
// or hostile viewer never holds up the shell; they hand what arrives to the
// shell through a queue and wake its quiet wait through a descriptor.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/realtime.h"

struct _rfbScreenInfo;
struct _rfbClientRec;

namespace tarvo::host {

class WebPage;

struct VncOptions {
  std::string address = "127.0.0.1";  // an IPv4 or IPv6 address to listen on
  int port = 0;                       // 0: the first free one from 5900
  int lastPort = 0;                   // with port 0: tried first (the last run's), when free
  bool viewOnly = false;              // every viewer only watches
  std::string password;               // empty: none asked (loopback only)
  std::string certFile, keyFile;      // both given: TLS for WebSocket viewers
  int webPort = 0;                    // 0: no browser page
  std::string webDir;                 // the files served there
  // A viewer whose output has not moved on for this long is dropped; a
  // message it leaves half sent is given up after this long too.
  int viewerTimeoutMs = 10'000;
};

class VncParts final : public RealTimeDisplay, public RealTimeInput {
 public:
  static constexpr int kFirstPort = 5900;
  static constexpr int kLastPort = 5999;

  // Starts the server; nullptr and `error` when it cannot listen.
  static std::unique_ptr<VncParts> open(const VncOptions& options, std::string& error);
  // Closes every viewer's connection, then stops the server.
  ~VncParts() override;
  VncParts(const VncParts&) = delete;
  VncParts& operator=(const VncParts&) = delete;

  int port() const { return port_; }
  int viewers() const;
  // Messages for the user (viewers coming, leaving, dropped) since the last
  // call; pump() also writes them to `messages` when one was set.
  std::vector<std::string> takeMessages();
  void setMessages(std::ostream* out) { messages_ = out; }
  // SIGTERM, SIGHUP and SIGINT end the shell from now on as closing the
  // window does (its save is finished, status 1); the old handling comes
  // back when the server stops. For the one server of the program.
  void stopOnSignals();

  int show(const platform::Frame& frame, const platform::FrameChanges& changes) override;
  void showWhole(const platform::Frame& frame) override;
  void tone(uint32_t frequency, uint64_t nowUs) override;

  bool pump(platform::Machine& machine, ButtonHold& to) override;
  bool waitForEvent(int ms) override;
  bool canWaitQuietly() const override { return true; }
  bool waitQuietly(int ms, int fd) override;
  bool eventsUnseen() const override;

 private:
  struct Event {
    enum class Kind { Key, Pointer, ViewerGone } kind;
    uint32_t keysym = 0;
    bool down = false;
    int x = 0, y = 0;
    uint16_t buttons = 0;  // the PC's bits: 1 left, 2 right, 4 middle
  };
  struct Stall {
    int queued = 0;  // bytes waiting in the socket at the last look
    std::chrono::steady_clock::time_point since;
  };

  friend struct VncCallbacks;  // the server's hooks, on its threads

  VncParts() = default;

  void post(const Event& e);
  void say(std::string message);
  void wake();
  void key(const Event& e, HostInput& to);
  void releaseAll(HostInput& to);
  void dropStalledViewers();
  void mark(int x, int y, int w, int h);
  void ringBells();

  _rfbScreenInfo* screen_ = nullptr;
  int port_ = 0;
  bool viewOnly_ = false;
  std::chrono::milliseconds viewerTimeout_{10'000};
  std::vector<uint32_t> pixels_;
  VncOptions options_;
  std::unique_ptr<WebPage> webPage_;
  std::vector<char*> passwords_;  // the list the server checks, nullptr-ended
  int wakeFd_ = -1;  // an eventfd: input or a message has come
  bool stopsOnSignals_ = false;
  std::atomic<int> live_{0};  // viewers whose threads have not ended
  std::ostream* messages_ = nullptr;

  mutable std::mutex mutex_;  // guards the queue and the messages
  std::deque<Event> queue_;
  std::vector<std::string> said_;

  // Shell side only.
  std::vector<platform::ScanKey> keysDown_;  // sent as keys: their release goes too
  std::vector<uint32_t> modifiers_;          // modifier keysyms held
  uint16_t buttons_ = 0;
  int pointerX_ = -1, pointerY_ = -1;
  uint32_t lastTone_ = 0;
  std::map<_rfbClientRec*, Stall> stalls_;
  std::chrono::steady_clock::time_point lastStallCheck_{};

  // The bell rings from a thread of its own: the server writes it to every
  // viewer, and a viewer that is slow to take it must not hold up the shell.
  std::thread bellThread_;
  std::mutex bellMutex_;
  std::condition_variable bellWake_;
  static constexpr int kMostBellsDue = 3;
  int bellsDue_ = 0;
  bool stopping_ = false;
};

}  // namespace tarvo::host
