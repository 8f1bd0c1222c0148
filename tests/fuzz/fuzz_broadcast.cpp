// A sender's bytes as the broadcast channel frames them, in any chunks: it
// waits only for an unfinished short line, and a message it takes shows as
// at most 57 characters of code page 437 without a control character.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/broadcastchannel.h"

namespace {

void checkShown(std::string_view line) {
  const std::string text = tarvo::host::broadcastText(line);
  if (text.size() > 57 || (text.empty() && !line.empty())) std::abort();
  for (char c : text)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvo::host::BroadcastChannel;
  using tarvo::host::LineFraming;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkShown(bytes);
  // The first byte cuts the rest into the chunks a sender's writes arrive in.
  const size_t step = size ? size_t(data[0]) % 64 + 1 : 1;
  for (size_t end = 0;; end = std::min(end + step, size)) {
    const std::string_view received = bytes.substr(0, end);
    const bool ended = end == size;
    const LineFraming f = tarvo::host::frameLine(received, ended);
    if (f.kind == LineFraming::kMore) {
      if (ended || received.find('\n') != std::string_view::npos || received.size() > BroadcastChannel::kMaxLine + 1)
        std::abort();
    } else if (f.kind == LineFraming::kMessage) {
      if (f.line.empty() || f.line.size() > BroadcastChannel::kMaxLine ||
          f.line.find('\n') != std::string_view::npos || f.line.data() != received.data())
        std::abort();
      checkShown(f.line);
      return 0;
    } else if (f.reason.empty()) {
      std::abort();
    } else {
      return 0;
    }
    if (ended) std::abort();
  }
}
