#include "host/heldbroadcasts.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "host/broadcastchannel.h"
#include "host/machinefile.h"
#include "host/statefile.h"
#include "platform/cp437.h"
#include "platform/netware.h"

namespace tarvo::host {

namespace {

// A sender's line that is still coming is given up on time, and a parent
// that went without a signal is noticed, within this.
constexpr int kLookEveryMs = 250;
// Sixteen messages of 4096 bytes with their line breaks.
constexpr size_t kMaxFileBytes = BroadcastChannel::kMaxQueued * (BroadcastChannel::kMaxLine + 2);

}  // namespace

StopSignals::StopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &stop, &old_);
  fd_ = ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
  if (fd_ >= 0) ::close(fd_);
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

int holdBroadcasts(BroadcastChannel& channel, platform::NetWare& netware, const StopSignals& stop,
                   const std::string& file, std::ostream& err) {
  const pid_t parent = ::getppid();
  // A loop killed outright must not leave the channel held for ever.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int signals = stop.fd();
  while (::getppid() == parent) {
    pollfd p[2] = {{channel.fd(), POLLIN, 0}, {signals, POLLIN, 0}};
    const int ready = ::poll(p, signals >= 0 ? 2 : 1, kLookEveryMs);
    if (ready < 0 && errno != EINTR) break;
    channel.poll(netware);
    signalfd_siginfo taken;
    // Read, the signal is done with: it must not end the program once unblocked.
    if (signals >= 0 && (p[1].revents & POLLIN) && ::read(signals, &taken, sizeof taken) == sizeof taken) break;
  }
  channel.poll(netware);

  const std::vector<std::string> messages = netware.takeBroadcasts();
  if (messages.empty()) return 0;
  if (!writeFileWhole(file, heldBroadcastsText(messages), 0600)) {
    err << "tarvo: " << messages.size() << " broadcasts that came while the commands ran are lost: " << file
        << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  return 0;
}

std::string heldBroadcastsText(const std::vector<std::string>& cp437Messages) {
  std::string text;
  for (const std::string& m : cp437Messages) text += platform::cp437ToUtf8(m) + '\n';
  return text;
}

bool loadHeldBroadcasts(const std::string& path, std::vector<std::string>& messages, std::string& error) {
  std::string content;
  if (!readSmallFile(path, content, error, kMaxFileBytes)) return false;
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  std::vector<std::string> result;
  std::istringstream lines(content);
  std::string line;
  while (result.size() < BroadcastChannel::kMaxQueued && std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) result.push_back(broadcastText(line));
  }
  messages = std::move(result);
  return true;
}

}  // namespace tarvo::host
