// Menu files as the tests write them: 200-byte records, one per entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::shell::test {

struct Record {
  std::string button, hotkey, extra;
  uint16_t kind = 0;  // 0 program, 1 submenu
  std::string batch;
};

// Each text cut to its field, a shorter one padded with NUL bytes.
inline std::string menuFile(const std::vector<Record>& records) {
  std::string file;
  for (const Record& r : records) {
    std::string bytes(200, '\0');
    bytes.replace(0, std::min<size_t>(r.button.size(), 10), r.button.substr(0, 10));
    bytes.replace(10, std::min<size_t>(r.hotkey.size(), 2), r.hotkey.substr(0, 2));
    bytes.replace(12, std::min<size_t>(r.extra.size(), 30), r.extra.substr(0, 30));
    bytes[42] = char(r.kind & 0xFF);
    bytes[43] = char(r.kind >> 8);
    bytes.replace(44, std::min<size_t>(r.batch.size(), 156), r.batch.substr(0, 156));
    file += bytes;
  }
  return file;
}

}  // namespace tarvo::shell::test
