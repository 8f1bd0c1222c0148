// Runs a program as a child process and collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/tempdir.h"

namespace tarvo::test {

struct Finished {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  std::string out, err;
};

// Runs argv (found on PATH unless it holds a slash) in `cwd` (empty: the
// current directory) in a process group of its own, standard input from
// /dev/null, with `env` entries ("NAME=value") added to its environment.
inline Finished runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           const std::string& cwd = {}) {
  const TempDir capture("tarvo-child");
  const std::string outPath = capture.path("out"), errPath = capture.path("err");
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0)) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  Finished f;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) f.status = WEXITSTATUS(status);
  auto slurp = [](const std::string& p) {
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
  };
  f.out = slurp(outPath);
  f.err = slurp(errPath);
  return f;
}

}  // namespace tarvo::test
