#include "launcher/relay.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "launcher/clock.h"
#include "launcher/screen.h"

namespace tarvo::launcher {

namespace {

// Output that still comes after the command has ended (a child it left
// behind, bytes on their way through the pseudo-terminal) is taken while it
// keeps coming, up to a second.
constexpr int kQuietMs = 50;
constexpr int kAfterExitMs = 1000;
// How long a command told to end has before it is killed.
constexpr int kGraceMs = 2000;
// How often an emulator that does not take its output is looked at.
constexpr int kEmulatorCheckMs = 250;

int gSignalPipe[2] = {-1, -1};
std::vector<int> gCaught;

// The user's terminal modes while it is raw, for a fault to put back.
termios gSavedModes;
volatile sig_atomic_t gRaw = 0;
struct sigaction gBeforeFault[NSIG];

// Does no more than write(), which is allowed in a signal handler. errno is put back because the
// handler may run between a failed call and the check of its errno.
void onSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

// A fault of tarvo-run itself: the terminal's modes come back, then the
// fault takes its course as before (a sanitizer's report included).
void onFault(int signal, siginfo_t* info, void*) {
  if (gRaw) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  sigaction(signal, &gBeforeFault[signal], nullptr);
  // One the kernel raised comes again from the same instruction; one sent
  // is sent again.
  if (info->si_code <= 0) raise(signal);
}

void catchFaults() {
  struct sigaction action{};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) sigaction(s, &action, &gBeforeFault[s]);
}

bool endsTheRun(int s) {
  return s != SIGCHLD && s != SIGWINCH && s != SIGINT && s != SIGQUIT;
}

// The signals, other than the faults, whose default ends a process.
std::vector<int> endingSignals() {
  std::vector<int> signals{SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF,
                           SIGVTALRM, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

// Signals ignored from the start stay so, for the command as well (as
// under nohup).
void catchSignals(std::vector<int> signals) {
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action{};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int s : signals) {
    struct sigaction before{};
    if (sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
    gCaught.push_back(s);
  }
}

void ignoreSignals(std::initializer_list<int> signals) {
  for (int s : signals) signal(s, SIG_IGN);
}

// Signals stay blocked from before a fork until the command has its own
// dispositions, so that none reaches it through tarvo-run's handler.
void blockSignals(sigset_t& before) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
}

[[noreturn]] void execCommand(const std::vector<std::string>& command, const sigset_t& mask) {
  for (int s : gCaught) signal(s, SIG_DFL);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  std::vector<char*> argv;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  const int code = errno == ENOENT ? 127 : 126;
  dprintf(2, "tarvo-run: %s: %s\n", argv[0], strerror(errno));
  _exit(code);
}

// A command ended by SIGTERM (15) gives 143, as in a shell.
int exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

void writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed terminal or pipe: the screen still gets it
    bytes += n;
    length -= size_t(n);
  }
}

struct Output {
  int from, to;
  bool open = true;
};

struct Relay {
  Relay(pid_t command, std::vector<Output> streams, Emulator& shown)
      : pid(command), outputs(std::move(streams)), emulator(shown) {}

  pid_t pid;
  std::vector<Output> outputs;
  Emulator& emulator;
  bool lineFeedsOnly = false;  // a pipe: LF as a terminal with onlcr shows it
  int keysFrom = -1, keysTo = -1;  // terminal mode: standard input to the master
  std::string pendingKeys;

  int waitStatus = 0;
  bool ended = false;
  int ending = 0;  // the signal that ends the run
  long long endingAt = 0;
  bool hurry = false, killed = false;

  bool inTerminal() const { return keysTo >= 0; }

  // The command's foreground job in its terminal, else the command.
  pid_t foreground() const {
    if (!inTerminal()) return pid;
    const pid_t group = tcgetpgrp(keysTo);
    return group > 0 ? -group : -pid;
  }

  // To the foreground job and to the command's own process group.
  void tellCommand(int s) const {
    kill(foreground(), s);
    if (inTerminal() && foreground() != -pid) kill(-pid, s);
  }

  void show(const char* bytes, size_t length) {
    if (!lineFeedsOnly) {
      emulator.feed(bytes, length);
      return;
    }
    std::string converted;
    for (size_t i = 0; i < length; ++i) {
      if (bytes[i] == '\n') converted += '\r';
      converted += bytes[i];
    }
    emulator.feed(converted.data(), converted.size());
  }

  void reap() {
    // Once the command is reaped its pid may belong to another process, so `ended` bars further
    // waits here and signals in onSignals().
    if (!ended && waitpid(pid, &waitStatus, WNOHANG) == pid) ended = true;
  }

  void onSignals() {
    unsigned char signals[64];
    ssize_t n;
    while ((n = read(gSignalPipe[0], signals, sizeof signals)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        const int s = signals[i];
        if (s == SIGWINCH) {
          winsize ws{};
          if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            ioctl(keysTo, TIOCSWINSZ, &ws);
            emulator.resize(ws.ws_row, ws.ws_col);
          }
        } else if (s == SIGINT || s == SIGQUIT) {
          if (!ended) kill(foreground(), s);
        } else if (endsTheRun(s)) {
          endRun(s);
        }
      }
    }
  }

  void endRun(int s) {
    if (ending) {
      hurry = true;  // told twice: at once
      return;
    }
    ending = s;
    endingAt = nowMs();
    if (ended) return;
    if (s == SIGHUP || s == SIGTERM) tellCommand(s);
    else tellCommand(inTerminal() ? SIGHUP : SIGTERM);
  }

  Outcome run() {
    long long endedAt = 0;
    for (;;) {
      reap();
      const long long now = nowMs();
      if (ending && !ended && !killed && (hurry || now - endingAt >= kGraceMs)) {
        tellCommand(SIGKILL);
        killed = true;
      }
      bool anyOpen = false;
      for (const auto& o : outputs) anyOpen |= o.open;
      if (ended) {
        if (endedAt == 0) endedAt = now;
        if (!anyOpen || now - endedAt >= kAfterExitMs || hurry) break;
      }

      std::vector<pollfd> fds{{gSignalPipe[0], POLLIN, 0}};
      for (const auto& o : outputs)
        if (o.open) fds.push_back({o.from, POLLIN, 0});
      const size_t keysAt = fds.size();
      if (keysFrom >= 0 && !ended) {
        if (pendingKeys.empty()) fds.push_back({keysFrom, POLLIN, 0});
        else fds.push_back({keysTo, POLLOUT, 0});
      }
      const size_t emulatorAt = fds.size();
      if (emulator.waitingFd() >= 0) fds.push_back({emulator.waitingFd(), POLLOUT, 0});

      int timeout = -1;
      if (ended) {
        timeout = kQuietMs;
      } else {
        if (ending && !killed) timeout = int(std::max(0LL, endingAt + kGraceMs - now));
        if (emulatorAt < fds.size()) timeout = timeout < 0 ? kEmulatorCheckMs : std::min(timeout, kEmulatorCheckMs);
      }
      const int ready = poll(fds.data(), fds.size(), timeout);
      if (ready < 0 && errno != EINTR) break;
      if (ready == 0 && ended) break;  // ended and quiet
      emulator.flush(nowMs());
      if (ready <= 0) continue;

      if (fds[0].revents) onSignals();
      size_t at = 1;
      for (auto& o : outputs) {
        if (!o.open) continue;
        if (fds[at++].revents) {
          char buffer[4096];
          ssize_t n = read(o.from, buffer, sizeof buffer);
          if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
          if (n <= 0) {
            o.open = false;  // end of the pipe; EIO once the terminal's last user is gone
            continue;
          }
          writeAll(o.to, buffer, size_t(n));
          show(buffer, size_t(n));
        }
      }
      if (keysAt < emulatorAt && fds[keysAt].revents) passKeys(fds[keysAt].fd);
    }
    if (!ended && waitpid(pid, &waitStatus, 0) == pid) ended = true;
    return Outcome{ended ? exitStatus(waitStatus) : 1, ending};
  }

  void passKeys(int readyFd) {
    if (readyFd == keysFrom) {
      char buffer[1024];
      ssize_t n = read(keysFrom, buffer, sizeof buffer);
      // Replacing the string loses nothing, as keysFrom is polled only while pendingKeys is empty.
      if (n > 0) pendingKeys.assign(buffer, size_t(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN)) keysFrom = -1;  // the terminal is gone
      return;
    }
    ssize_t n = write(keysTo, pendingKeys.data(), pendingKeys.size());
    if (n > 0) pendingKeys.erase(0, size_t(n));
    else if (n < 0 && errno != EINTR && errno != EAGAIN) pendingKeys.clear();
  }
};

}  // namespace

Outcome runInTerminal(const std::vector<std::string>& command, Emulator& emulator) {
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    ws.ws_row = kPictureRows;
    ws.ws_col = kPictureColumns;
  }
  emulator.start(ws.ws_row, ws.ws_col);
  termios saved{};
  const bool haveModes = tcgetattr(STDIN_FILENO, &saved) == 0;

  std::vector<int> signals = endingSignals();
  signals.insert(signals.end(), {SIGCHLD, SIGWINCH, SIGINT, SIGQUIT});
  catchSignals(signals);
  catchFaults();
  int master = -1;
  sigset_t mask;
  blockSignals(mask);
  // The command's terminal starts with the modes of the user's.
  const pid_t pid = forkpty(&master, nullptr, haveModes ? &saved : nullptr, &ws);
  if (pid == 0) execCommand(command, mask);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (pid < 0) {
    dprintf(2, "tarvo-run: no pseudo-terminal: %s\n", strerror(errno));
    return Outcome{126, 0};
  }
  ignoreSignals({SIGPIPE});
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (haveModes) {
    termios raw = saved;
    cfmakeraw(&raw);
    gSavedModes = saved;
    gRaw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  Relay relay(pid, {{master, STDOUT_FILENO}}, emulator);
  relay.keysFrom = STDIN_FILENO;
  relay.keysTo = master;
  const Outcome outcome = relay.run();
  if (haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  gRaw = 0;
  close(master);
  return outcome;
}

Outcome runWithPipes(const std::vector<std::string>& command, Emulator& emulator) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    dprintf(2, "tarvo-run: no pipe: %s\n", strerror(errno));
    return Outcome{126, 0};
  }
  emulator.start(kPictureRows, kPictureColumns);
  std::vector<int> signals = endingSignals();
  signals.push_back(SIGCHLD);
  catchSignals(signals);
  // The command shares our process group: an interrupt sent to the group
  // reaches it directly, and we wait for it to end as a shell does. The
  // command gets the dispositions we were given.
  struct sigaction interrupt{}, quit{};
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGQUIT, nullptr, &quit);
  ignoreSignals({SIGINT, SIGQUIT});
  sigset_t mask;
  blockSignals(mask);
  const pid_t pid = fork();
  if (pid == 0) {
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execCommand(command, mask);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (pid < 0) {
    dprintf(2, "tarvo-run: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return Outcome{126, 0};
  }
  close(out[1]);
  close(err[1]);
  ignoreSignals({SIGPIPE});
  Relay relay(pid, {{out[0], STDOUT_FILENO}, {err[0], STDERR_FILENO}}, emulator);
  relay.lineFeedsOnly = true;
  const Outcome outcome = relay.run();
  close(out[0]);
  close(err[0]);
  return outcome;
}

int signalSinceTheRun() {
  unsigned char signals[64];
  ssize_t n;
  while (gSignalPipe[0] >= 0 && (n = read(gSignalPipe[0], signals, sizeof signals)) > 0)
    for (ssize_t i = 0; i < n; ++i)
      if (endsTheRun(signals[i])) return signals[i];
  return 0;
}

void endBySignal(int signal) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace tarvo::launcher
