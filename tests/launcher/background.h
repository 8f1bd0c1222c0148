// A program started in the background, for tests that signal it while it
// runs or that must not wait for ever when it hangs.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace tarvo::launcher::test {

class Background {
 public:
  // Runs argv in `cwd` in a process group of its own, standard input from
  // /dev/null, standard output and error into files.
  Background(const std::vector<std::string>& argv, const fs::path& cwd) {
    const std::string out = capture_.path("out"), err = capture_.path("err");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0 || chdir(cwd.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && running_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int s) const { kill(pid_, s); }

  // Waits up to `limitMs` for the program to end (a guard against a hang,
  // not a measurement); false while it still runs.
  bool finish(int limitMs = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (running_ && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        running_ = false;
        if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) signalled_ = WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return !running_;
  }

  int status() const { return status_; }        // -1 unless it exited
  int signalled() const { return signalled_; }  // the signal that ended it, or 0
  std::string out() const { return readFile(capture_.path("out")); }
  std::string err() const { return readFile(capture_.path("err")); }

 private:
  TempDir capture_{"tarvo-background"};
  pid_t pid_ = -1;
  bool running_ = true;
  int status_ = -1, signalled_ = 0;
};

// Waits up to `limitMs` until `done()` holds; its last answer.
template <typename Done>
bool eventually(Done done, int limitMs = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The children of process `parent` whose program is `program`.
inline std::vector<pid_t> childrenRunning(pid_t parent, const fs::path& program) {
  std::vector<pid_t> found;
  std::error_code ec;
  const fs::path wanted = fs::canonical(program, ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ...": the name may hold blanks, so read from its end.
    const std::string stat = readFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
    if (fs::read_symlink(entry.path() / "exe", ec) == wanted && !ec) found.push_back(std::stoi(name));
  }
  return found;
}

// True once process `pid` has ended (a zombie counts as ended).
inline bool hasEnded(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

}  // namespace tarvo::launcher::test
