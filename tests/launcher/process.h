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

#include "common/childprocess.h"
#include "common/tempdir.h"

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

// A stand-in tarvo that runs `tarvo` with the script roundN.txt of `dir` at
// its Nth start, after logging that start's options as a line of dir/args.
inline void writeScriptedTarvo(const fs::path& path, const fs::path& dir, const std::string& tarvo) {
  writeFile(path,
            "#!/bin/sh\n"
            // The broadcast holder beside the commands is no start.
            "[ \"${1-}\" = --hold-broadcasts ] && exec '" + tarvo + "' \"$@\"\n"
            "cd '" + dir.string() + "'\n"
            "n=$(( $(cat round 2>/dev/null || echo 0) + 1 )); echo $n >round\n"
            "echo \"$*\" >>args\n"
            "exec '" + tarvo + "' \"$@\" --script round$n.txt\n",
            true);
}

using tarvo::test::TempDir;

using tarvo::test::Finished;

// Runs argv in `cwd` in a process group of its own, standard input from
// /dev/null, `env` entries ("NAME=value") added to the environment.
inline Finished runProgram(const std::vector<std::string>& argv, const fs::path& cwd,
                           const std::vector<std::string>& env = {}) {
  return tarvo::test::runProgram(argv, env, cwd.string());
}

}  // namespace tarvo::launcher::test
