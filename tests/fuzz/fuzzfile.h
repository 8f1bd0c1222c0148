// A scratch file for the parsers that read a file by its path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvo::fuzz {

// The path of a file holding exactly `size` bytes of `data`; one file per
// process, rewritten for every input.
inline const std::string& inputFile(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char pattern[] = "/tmp/tarvo-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(pattern);
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace tarvo::fuzz
