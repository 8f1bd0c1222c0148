// A scratch file for the parsers that read a file by its path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvo::fuzz {

// One file per process, memory-backed where the system has such a folder,
// removed when the process ends.
class ScratchFile {
 public:
  ScratchFile() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/tarvo-fuzz-XXXXXX" : "/tmp/tarvo-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // The path of the file, now holding exactly `size` bytes of `data`.
  const std::string& holding(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path_;
  }

 private:
  std::string path_;
};

inline const std::string& inputFile(const uint8_t* data, size_t size) {
  static ScratchFile file;
  return file.holding(data, size);
}

}  // namespace tarvo::fuzz
