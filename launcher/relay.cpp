/*
 * Starts the command on a pseudo-terminal or on two pipes and hands the descriptors to a Relay,
 * whose run() polls until the command has ended and its output has dried up. Signals reach that
 * loop as bytes in gSignalPipe, so catchSignals() has to come before the fork: the SIGCHLD of a
 * command that ends at once would otherwise be lost. Output goes first to the user, then into the
 * Screen. In terminal mode keys travel the other way through pendingKeys.
 */
#include "launcher/relay.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <utility>

namespace tarvo::launcher {

namespace {

// Output that still comes after the command has ended (a child it left
// behind, bytes on their way through the pseudo-terminal) is taken while it
// keeps coming, up to a second.
constexpr int kQuietMs = 50;
constexpr int kAfterExitMs = 1000;

// Both ends are non-blocking: a full pipe must not stall the handler, and onSignals() reads until
// nothing is left.
int gSignalPipe[2] = {-1, -1};

// Does no more than write(), which is allowed in a signal handler. errno is put back because the
// handler may run between a failed call and the check of its errno.
void onSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

void catchSignals(std::initializer_list<int> signals) {
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action{};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int s : signals) sigaction(s, &action, nullptr);
}

void ignoreSignals(std::initializer_list<int> signals) {
  for (int s : signals) signal(s, SIG_IGN);
}

// Runs in the child only. It leaves by _exit() so that stdio buffers copied from the parent are
// not flushed a second time.
[[noreturn]] void execCommand(const std::vector<std::string>& command) {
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

// The monotonic clock keeps a change of the system time from stretching or cutting the wait after
// the command's end.
long long nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

struct Output {
  int from, to;
  bool open = true;
};

struct Relay {
  Relay(pid_t command, std::vector<Output> streams, Screen& shown)
      : pid(command), outputs(std::move(streams)), screen(shown) {}

  pid_t pid;
  std::vector<Output> outputs;
  Screen& screen;
  bool lineFeedsOnly = false;  // a pipe: LF as a terminal with onlcr shows it
  int keysFrom = -1, keysTo = -1;  // terminal mode: standard input to the master
  // Keys read but not yet taken by the master. No more are read until this is empty, so at most
  // one buffer of 1024 bytes waits here.
  std::string pendingKeys;
  // Where a signal meant for the command goes, or 0 to let it pass.
  pid_t (*target)(const Relay&, int signal) = nullptr;

  int waitStatus = 0;
  bool ended = false;

  void show(const char* bytes, size_t length) {
    if (!lineFeedsOnly) {
      screen.feed(bytes, length);
      return;
    }
    // "a\nb" is fed as "a\r\nb"; without the CR the emulator would start b below the end of a. The
    // user's copy keeps its bare LF.
    std::string converted;
    for (size_t i = 0; i < length; ++i) {
      if (bytes[i] == '\n') converted += '\r';
      converted += bytes[i];
    }
    screen.feed(converted.data(), converted.size());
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
        // This byte has done its work by waking poll(); reap() at the top of the loop collects the
        // status.
        if (s == SIGCHLD) continue;
        if (s == SIGWINCH) {
          winsize ws{};
          if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            // Setting the size on the master also makes the kernel send SIGWINCH to the foreground
            // job of the command's terminal.
            ioctl(keysTo, TIOCSWINSZ, &ws);
            screen.resize(ws.ws_row, ws.ws_col);
          }
        } else if (target && !ended) {
          if (pid_t to = target(*this, s)) kill(to, s);
        }
      }
    }
  }

  int run() {
    long long endedAt = 0;
    for (;;) {
      reap();
      bool anyOpen = false;
      for (const auto& o : outputs) anyOpen |= o.open;
      if (ended) {
        if (endedAt == 0) endedAt = nowMs();
        if (!anyOpen || nowMs() - endedAt >= kAfterExitMs) break;
      }

      // The slots are the signal pipe, then the open outputs in order, then the keys. The loop
      // after poll() must walk them the same way: with the first output closed, fds[1] is the
      // second one.
      std::vector<pollfd> fds{{gSignalPipe[0], POLLIN, 0}};
      for (const auto& o : outputs)
        if (o.open) fds.push_back({o.from, POLLIN, 0});
      const size_t keysAt = fds.size();
      if (keysFrom >= 0 && !ended) {
        if (pendingKeys.empty()) fds.push_back({keysFrom, POLLIN, 0});
        else fds.push_back({keysTo, POLLOUT, 0});
      }
      // While the command runs no timeout is needed, since SIGCHLD wakes the poll through the
      // signal pipe.
      const int ready = poll(fds.data(), fds.size(), ended ? kQuietMs : -1);
      if (ready < 0 && errno != EINTR) break;
      if (ready == 0) break;  // ended and quiet
      if (ready < 0) continue;

      if (fds[0].revents) onSignals();
      size_t at = 1;
      for (auto& o : outputs) {
        if (!o.open) continue;
        // Any event counts, not just POLLIN: a hang-up can come alone, and only the read then
        // tells that the stream is over.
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
      if (keysAt < fds.size() && fds[keysAt].revents) passKeys(fds[keysAt].fd);
    }
    // The command can still be running here only after poll() itself failed; its end is then
    // waited for without relaying.
    if (!ended && waitpid(pid, &waitStatus, 0) == pid) ended = true;
    return ended ? exitStatus(waitStatus) : 1;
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

int runInTerminal(const std::vector<std::string>& command, Screen& screen) {
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    ws.ws_row = kPictureRows;
    ws.ws_col = kPictureColumns;
  }
  screen.resize(ws.ws_row, ws.ws_col);
  termios saved{};
  const bool haveModes = tcgetattr(STDIN_FILENO, &saved) == 0;

  catchSignals({SIGCHLD, SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT});
  int master = -1;
  // The command's terminal starts with the modes of the user's.
  const pid_t pid = forkpty(&master, nullptr, haveModes ? &saved : nullptr, &ws);
  if (pid < 0) {
    dprintf(2, "tarvo-run: no pseudo-terminal: %s\n", strerror(errno));
    return 126;
  }
  if (pid == 0) execCommand(command);
  // Ignored only after the fork, because an ignored signal stays ignored across exec, while a
  // caught one goes back to its default. In the launcher a closed output then makes write() fail
  // instead of ending the process before the modes are restored.
  ignoreSignals({SIGPIPE});
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // A command that does not read its keys would otherwise block the write in passKeys() and with
  // it the whole loop.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (haveModes) {
    // Raw mode comes after forkpty(), which has passed on the unchanged modes. Ctrl+C now arrives
    // as a plain byte, and the command's own terminal turns it into an interrupt.
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  Relay relay(pid, {{master, STDOUT_FILENO}}, screen);
  relay.keysFrom = STDIN_FILENO;
  relay.keysTo = master;
  // To the job in the foreground of the command's terminal, as a key would.
  relay.target = [](const Relay& r, int) -> pid_t {
    const pid_t group = tcgetpgrp(r.keysTo);
    // A negative number makes kill() address a process group. The fallback works because forkpty()
    // makes the child a session leader, whose pid is also its group's number.
    return group > 0 ? -group : -r.pid;
  };
  const int status = relay.run();
  if (haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  close(master);
  return status;
}

int runWithPipes(const std::vector<std::string>& command, Screen& screen) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    dprintf(2, "tarvo-run: no pipe: %s\n", strerror(errno));
    return 126;
  }
  catchSignals({SIGCHLD, SIGTERM, SIGHUP});
  // The command shares our process group: an interrupt sent to the group
  // reaches it directly, and we wait for it to end as a shell does. The
  // command gets the dispositions we were given.
  struct sigaction interrupt{}, quit{};
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGQUIT, nullptr, &quit);
  ignoreSignals({SIGINT, SIGQUIT});
  const pid_t pid = fork();
  if (pid < 0) {
    dprintf(2, "tarvo-run: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return 126;
  }
  if (pid == 0) {
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
    // The copies made by dup2() lack the close-on-exec flag of the originals, so just these two
    // survive into the command.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execCommand(command);
  }
  // While the launcher held a write end itself, its reads would not come to the end of the pipe.
  close(out[1]);
  close(err[1]);
  ignoreSignals({SIGPIPE});
  Relay relay(pid, {{out[0], STDOUT_FILENO}, {err[0], STDERR_FILENO}}, screen);
  relay.lineFeedsOnly = true;
  relay.target = [](const Relay& r, int) -> pid_t { return r.pid; };
  const int status = relay.run();
  close(out[0]);
  close(err[0]);
  return status;
}

}  // namespace tarvo::launcher
