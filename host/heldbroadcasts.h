// Broadcasts that come while no shell runs: between two starts the outer
// loop runs the chosen commands, and a holder takes this user's broadcasts
// meanwhile, as the shell would, and writes them to a file the next start
// reads (the machine setting `broadcasts`), so they are shown then.
#pragma once

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarvo::platform {
class NetWare;
}

namespace tarvo::host {

class BroadcastChannel;

// SIGTERM and SIGHUP, blocked from construction on and taken through fd(),
// so that one that comes while the holder is starting ends it cleanly too;
// the old mask comes back at destruction.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  int fd() const { return fd_; }

 private:
  sigset_t old_;
  int fd_ = -1;
};

// Takes the broadcasts of `channel` into `netware`'s queue (which refuses the
// 17th) until one of `stop` comes or the parent process goes, then writes
// the queued ones to `file`, or nothing when none came. Returns 0, or 1 with
// the reason on `err` when the file cannot be written.
int holdBroadcasts(BroadcastChannel& channel, platform::NetWare& netware, const StopSignals& stop,
                   const std::string& file, std::ostream& err);

// Messages as the file holds them: UTF-8, one a line.
std::string heldBroadcastsText(const std::vector<std::string>& cp437Messages);

// The messages of a file of held broadcasts, as the shell shows them
// (CP437, at most 57 characters); empty lines are skipped, and only the
// first 16 are taken, as many as the shell queues. False and `error` when
// the file cannot be read.
bool loadHeldBroadcasts(const std::string& path, std::vector<std::string>& messages, std::string& error);

}  // namespace tarvo::host
