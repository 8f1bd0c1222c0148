// A pseudo-terminal made by the test, with tarvo-run running a shell script
// in it as a user's terminal would hold it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "process.h"

namespace tarvo::launcher::test {

class Terminal {
 public:
  // Starts `tarvo-run --screen SCREEN -- /bin/sh -c script` in `dir`.
  Terminal(int rows, int columns, const fs::path& dir, const std::string& script,
           const std::string& screen = "LAST.TXT") {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
      close(master_);
      close(slave_);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl(TARVO_RUN_BINARY, "tarvo-run", "--screen", screen.c_str(), "--", "/bin/sh", "-c", script.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && status_ < -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Reads what the terminal shows until `text` has appeared; false after
  // `limitMs` (a guard against a hang, not a measurement).
  bool waitFor(const std::string& text, int limitMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (shown_.find(text, seen_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      readFor(20);
    }
    seen_ = shown_.find(text, seen_) + text.size();
    return true;
  }

  void type(const std::string& keys) { [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size()); }

  void resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  // The modes of the user's terminal as they stand.
  tcflag_t localModes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t.c_lflag;
  }

  // Waits up to `limitMs` for tarvo-run to end, reading all it shows; its
  // exit status, or -2 while it still runs.
  int finish(int limitMs = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (status_ < -1 && std::chrono::steady_clock::now() < until) {
      readFor(20);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (WIFSIGNALED(status)) signalled_ = WTERMSIG(status);
      }
    }
    if (status_ >= -1) readFor(0);
    return status_;
  }

  const std::string& shown() const { return shown_; }
  pid_t pid() const { return pid_; }
  void signal(int s) const { kill(pid_, s); }
  int signalled() const { return signalled_; }  // the signal that ended tarvo-run, or 0

 private:
  void readFor(int ms) {
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      shown_.append(buffer, size_t(n));
      ms = 0;
    }
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -2;  // -2 while running, -1 when it did not exit normally
  int signalled_ = 0;
  std::string shown_;
  size_t seen_ = 0;
};

// Row `r` of an 80 x 25 picture without its trailing blanks.
inline std::string pictureRow(const std::string& picture, int r) {
  std::string row = picture.substr(size_t(r) * 80, 80);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

}  // namespace tarvo::launcher::test
