// Where broadcast messages come from while a real-time front end runs: the
// same-user channel of --send, or a room of stations on a message broker.
#pragma once

namespace tarvo::platform {
class NetWare;
}

namespace tarvo::host {

class BroadcastSource {
 public:
  virtual ~BroadcastSource() = default;
  // Does, without waiting, what has come in, and queues each message taken
  // in the NetWare stand-in. The real-time core calls it at least once a
  // second while the program runs.
  virtual void poll(platform::NetWare& netware) = 0;
  // Readable when poll() has something to do: the core's quiet wait watches it.
  virtual int fd() const = 0;
};

}  // namespace tarvo::host
