// Broadcast messages from this Linux machine to a running tarvo, as another
// station's messages reached a NetWare workstation: a Unix domain socket of
// this user's alone, one message per connection.
//
// A sender connects, writes one line of UTF-8 text (at most 4096 bytes, the
// line break optional before it closes its side) and reads one line back:
// "ok" when the shell took the message, else "refused: REASON".
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/broadcastsource.h"

namespace tarvo::platform {
class NetWare;
}

namespace tarvo::host {

// $XDG_RUNTIME_DIR/tarvo/broadcast, or tarvo-UID/broadcast in the temporary
// folder when that variable is not set to an absolute path.
std::string broadcastSocketPath();

// A received line as the message the shell shows: UTF-8 decoded into CP437,
// characters CP437 lacks (and malformed bytes) as '?', control characters
// as blanks, cut to 57 characters.
std::string broadcastText(std::string_view utf8);

// What the bytes a sender has sent so far make: more to wait for, the line
// of a message (a view into them), or a refusal with its reason. `ended`:
// the sender closed its side.
struct LineFraming {
  enum Kind { kMore, kMessage, kRefused } kind = kMore;
  std::string_view line;
  std::string reason;
};
LineFraming frameLine(std::string_view received, bool ended);

class BroadcastChannel final : public BroadcastSource {
 public:
  static constexpr size_t kMaxLine = 4096;   // bytes, without the line break
  static constexpr size_t kMaxQueued = 16;   // messages the shell has not fetched yet
  static constexpr size_t kMaxPending = 64;  // connections whose line is still coming
  static constexpr std::chrono::milliseconds kLineTimeout{2000};

  // Listens at `path`. Its folder is created (mode 0700) when missing, and
  // refused when it is not this user's or others may enter it; a socket
  // left there by a run that ended without removing it is replaced, one
  // that answers is not. nullptr and `error` when the channel cannot open.
  static std::unique_ptr<BroadcastChannel> open(const std::string& path, std::string& error);
  ~BroadcastChannel();  // the socket goes, unless another run has replaced it
  BroadcastChannel(const BroadcastChannel&) = delete;
  BroadcastChannel& operator=(const BroadcastChannel&) = delete;

  // Takes, without waiting, the connections and lines that have come in and
  // queues each accepted message in the NetWare stand-in.
  void poll(platform::NetWare& netware) override;
  // Readable when a sender connects: a front end may wait on it.
  int fd() const override { return listener_; }

 private:
  struct Pending {
    int fd;
    std::chrono::steady_clock::time_point since;
    std::string line;
  };
  BroadcastChannel() = default;
  // True when the connection is finished with (answered or given up).
  bool serve(Pending& p, platform::NetWare& netware);

  int listener_ = -1;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<Pending> pending_;
};

// tarvo --send: delivers `text` to the shell listening at `path`. Returns the
// exit status: 0 taken, 1 (with a message on `err`) when nobody listens, the
// channel is not safe to use or the shell refused the message.
int sendBroadcast(const std::string& path, const std::string& text, std::ostream& err);

}  // namespace tarvo::host
