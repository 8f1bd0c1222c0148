// tarvo-run's emulated screen on any output of a command: no crash, no
// endless loop, and a picture the shell takes as its text screen: exactly
// 2000 bytes, each one a character (a control would show as a symbol, and a
// file of another length would be read as text). The plain-text picture
// that stands in for a lost screen is held to the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/plaintext.h"
#include "launcher/screen.h"

namespace {

void check(const std::string& picture) {
  if (picture.size() != 2000) std::abort();
  for (unsigned char c : picture)
    if (c < 0x20 || c == 0x7F) std::abort();
}

}  // namespace

// The first four bytes choose the screen's size, and its size after a
// change half-way; the rest is the output, fed in pieces of changing
// length, so that sequences break at any byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::string_view output(reinterpret_cast<const char*>(data) + 4, size - 4);
  tarvo::launcher::Screen screen(1 + data[0] % 60, 1 + data[1] % 200);
  size_t at = 0, piece = 1;
  bool resized = false;
  while (at < output.size()) {
    if (!resized && at >= output.size() / 2) {
      screen.resize(1 + data[2] % 60, 1 + data[3] % 200);
      resized = true;
    }
    const size_t n = std::min(piece, output.size() - at);
    screen.feed(output.data() + at, n);
    at += n;
    piece = piece * 7 % 97 + 1;
  }
  check(screen.picture());
  check(tarvo::launcher::plainTextPicture(output));
  return 0;
}
