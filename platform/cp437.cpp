/*
 * Converts between CP437 bytes and UTF-8, with single code points as the step between. Bytes go
 * through the table and appendUtf8, while text is decoded whole by decodeUtf8 and then looked up
 * one character at a time. ASCII, control codes included, maps to itself when encoding; the upper
 * half is left to the shared table.
 */
#include "platform/cp437.h"

namespace tarvo::platform {

namespace {
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::optional<uint8_t> unicodeToCp437(char32_t c) {
  if (c < 0x80) return uint8_t(c);
  return base::cp437HighByte(c);
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) appendUtf8(out, cp437ToUnicode(uint8_t(b)));
  return out;
}

// A bad lead byte or a missing continuation costs one byte only, so decoding picks up again at the
// next one: E2 82 at the end gives two U+FFFD. C3 A4 gives (3 << 6) | 0x24 = 0xE4.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = uint8_t(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + size_t(k) >= text.size() || (uint8_t(text[i + k]) & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (uint8_t(text[i + k]) & 0x3F);
    }
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += c;
    i += size_t(extra) + 1;
  }
  return out;
}

std::string utf8ToCp437(std::string_view text) {
  std::string out;
  for (char32_t c : decodeUtf8(text))
    if (auto b = unicodeToCp437(c)) out += char(*b);
  return out;
}

}  // namespace tarvo::platform
