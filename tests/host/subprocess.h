// Runs a program as a child process and collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testfiles.h"

namespace tarvo::host::test {

struct Finished {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  std::string out, err;
};

// `env` entries ("NAME=value") are added to the child's environment.
inline Finished runProgram(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env = {}) {
  TempDir dir;
  const std::string outPath = dir.path("out"), errPath = dir.path("err");
  pid_t pid = fork();
  if (pid == 0) {
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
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

}  // namespace tarvo::host::test
