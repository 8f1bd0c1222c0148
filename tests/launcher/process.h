// Temporary directories, files and child processes for the launcher tests.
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

namespace tarvo::launcher::test {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ostringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& path, const std::string& content, bool executable = false) {
  std::ofstream(path, std::ios::binary) << content;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvo-launcher-XXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

struct Finished {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  std::string out, err;
};

// Runs argv in `cwd` in a process group of its own, standard input from
// /dev/null, `env` entries ("NAME=value") added to the environment.
inline Finished runProgram(const std::vector<std::string>& argv, const fs::path& cwd,
                           const std::vector<std::string>& env = {}) {
  TempDir capture;
  const fs::path outPath = capture.root() / "out", errPath = capture.root() / "err";
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Finished f;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) f.status = WEXITSTATUS(status);
  f.out = readFile(outPath);
  f.err = readFile(errPath);
  return f;
}

}  // namespace tarvo::launcher::test
