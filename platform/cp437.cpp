/*
 * Converts text between code page 437 and Unicode. Bytes below 0x80 keep their number, control
 * codes included, and the upper half goes through one table, read by index in one direction and
 * searched in the other. UTF-8 enters through decodeUtf8() and leaves through appendUtf8(), so the
 * string functions are loops over the single-character ones.
 */
#include "platform/cp437.h"

namespace tarvo::platform {

namespace {
// Unicode code points of CP437 bytes 0x80..0xFF (the IBM PC character set).
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The lead byte carries the length and the top bits, each following byte six more: U+00E9 becomes
// 0xC3 0xA9.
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

char32_t cp437ToUnicode(uint8_t byte) { return byte < 0x80 ? char32_t(byte) : char32_t(kHigh[byte - 0x80]); }

std::optional<uint8_t> unicodeToCp437(char32_t c) {
  if (c < 0x80) return uint8_t(c);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == c) return uint8_t(0x80 + i);
  return std::nullopt;
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound only, as bytes from 0x80 up take two or three bytes in UTF-8.
  out.reserve(bytes.size());
  for (char b : bytes) appendUtf8(out, cp437ToUnicode(uint8_t(b)));
  return out;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = uint8_t(text[i]);
    // The number of bytes that follow the lead byte; -1 for a byte that cannot lead, such as a
    // stray 0x80..0xBF.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + size_t(k) >= text.size() || (uint8_t(text[i + k]) & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (uint8_t(text[i + k]) & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is skipped, so decoding picks up again at the next byte: 0xE2 0x41
      // gives U+FFFD and then 'A'.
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
  // U+FFFD is not in the table either, so malformed input is dropped along with the characters
  // CP437 lacks.
  for (char32_t c : decodeUtf8(text))
    if (auto b = unicodeToCp437(c)) out += char(*b);
  return out;
}

}  // namespace tarvo::platform
