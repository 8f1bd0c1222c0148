/*
 * Turns key names, typed characters and USB usages into set-1 scan codes by looking them up in
 * constant tables. Names of one letter or digit are passed on to the character lookup, so the US
 * layout is written down once; function keys are computed, and the other names come from a table.
 * The USB lookup has its own tables, indexed by usage. Nothing here keeps state, and a key that is
 * not found gives nullopt.
 */
#include "platform/scancodes.h"

#include <array>
#include <cctype>
#include <string>

namespace tarvo::platform {

namespace {

// One spelling of a key; several spellings may share a code. Names must be in lower case, since
// scanKeyByName lowers its input before comparing. The flag in the key tells extended keys from
// others with the same code: "up" and "pad8" are both 0x48.
struct NamedKey {
  std::string_view name;
  ScanKey key;
};

// Set-1 make codes of the keys that are not letters or digits.
constexpr NamedKey kNamedKeys[] = {
    {"enter", {0x1C, false}},     {"return", {0x1C, false}},    {"esc", {0x01, false}},
    {"escape", {0x01, false}},    {"tab", {0x0F, false}},       {"backspace", {0x0E, false}},
    {"space", {0x39, false}},     {"up", {0x48, true}},         {"down", {0x50, true}},
    {"left", {0x4B, true}},       {"right", {0x4D, true}},      {"home", {0x47, true}},
    {"end", {0x4F, true}},        {"ins", {0x52, true}},        {"insert", {0x52, true}},
    {"del", {0x53, true}},        {"delete", {0x53, true}},     {"pgup", {0x49, true}},
    {"pageup", {0x49, true}},     {"pgdn", {0x51, true}},       {"pagedown", {0x51, true}},
    {"ctrl", {0x1D, false}},      {"shift", {0x2A, false}},     {"alt", {0x38, false}},
    {"rctrl", {0x1D, true}},      {"rshift", {0x36, false}},    {"ralt", {0x38, true}},
    {"capslock", {0x3A, false}},  {"numlock", {0x45, false}},   {"scrolllock", {0x46, false}},
    {"pad7", {0x47, false}},      {"pad8", {0x48, false}},      {"pad9", {0x49, false}},
    {"pad4", {0x4B, false}},      {"pad5", {0x4C, false}},      {"pad6", {0x4D, false}},
    {"pad1", {0x4F, false}},      {"pad2", {0x50, false}},      {"pad3", {0x51, false}},
    {"pad0", {0x52, false}},      {"pad.", {0x53, false}},      {"pad+", {0x4E, false}},
    {"pad-", {0x4A, false}},      {"pad*", {0x37, false}},      {"pad/", {0x35, true}},
    {"padenter", {0x1C, true}},
};

// The US main block, row by row: the first make code of the row, the
// characters without and with Shift.
struct LayoutRow {
  // Codes rise by one along a row, so a character's place gives its code: 'e' is at index 2 of the
  // row from 0x10, hence 0x12.
  uint8_t firstCode;
  std::string_view plain;
  // Must match `plain` place for place, as both are added to the same firstCode.
  std::string_view shifted;
};
constexpr LayoutRow kUsLayout[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 0x7F can be.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<ScanKey> scanKeyByName(std::string_view name) {
  const std::string n = lowered(name);
  if (n.size() == 1) {
    const char c = n[0];
    // Punctuation is not a key name, so "-" gives nullopt here although usKeyForCharacter knows
    // it. The input is already lowered, so "A" and "a" give the same key and the shift flag can be
    // dropped.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      auto typed = usKeyForCharacter(uint8_t(c));
      if (typed) return typed->key;
    }
    return std::nullopt;
  }
  // Takes every name of two or three characters that starts with f, so such a name added to
  // kNamedKeys would not be reached.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
    int number = 0;
    for (size_t i = 1; i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') return std::nullopt;
      number = number * 10 + (n[i] - '0');
    }
    // Refuses "f0" and leading zeros such as "f01".
    if (n[1] == '0') return std::nullopt;
    // F1..F10 have consecutive codes, 0x3B to 0x44; F11 and F12 lie apart from them and are
    // handled singly.
    if (number >= 1 && number <= 10) return ScanKey{uint8_t(0x3A + number), false};
    if (number == 11) return ScanKey{0x57, false};
    if (number == 12) return ScanKey{0x58, false};
    return std::nullopt;
  }
  for (const auto& k : kNamedKeys)
    if (k.name == n) return k.key;
  return std::nullopt;
}

// These keys are answered before the layout search because no row holds their characters.
std::optional<TypedKey> usKeyForCharacter(uint8_t character) {
  switch (character) {
    case 8: return TypedKey{{0x0E, false}, false};
    case 9: return TypedKey{{0x0F, false}, false};
    case 13: return TypedKey{{0x1C, false}, false};
    case 27: return TypedKey{{0x01, false}, false};
    case ' ': return TypedKey{{0x39, false}, false};
    default: break;
  }
  // The plain row is tried before the shifted one: 'a' gives 0x1E without Shift, while 'A' is
  // found at the same place in the shifted row and gives 0x1E with it.
  for (const auto& row : kUsLayout) {
    auto at = row.plain.find(char(character));
    if (at != std::string_view::npos) return TypedKey{{uint8_t(row.firstCode + at), false}, false};
    at = row.shifted.find(char(character));
    if (at != std::string_view::npos) return TypedKey{{uint8_t(row.firstCode + at), false}, true};
  }
  return std::nullopt;
}

std::optional<ScanKey> scanKeyForUsbUsage(uint16_t usage) {
  // Usages 0x04..0x65 in order; 0 marks a usage without a set-1 code.
  // Extended keys carry 0x100.
  static constexpr uint16_t kMain[] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,  // a..l
      0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,  // m..x
      0x15, 0x2C,                                                              // y z
      0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,              // 1..0
      0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B,              // Enter..backslash
      0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A,                          // non-US #..CapsLock
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,  // F1..F12
      0x137, 0x46, 0,                                                          // PrtSc, ScrLk, Pause
      0x152, 0x147, 0x149, 0x153, 0x14F, 0x151,                                // Ins Home PgUp Del End PgDn
      0x14D, 0x14B, 0x150, 0x148,                                              // Right Left Down Up
      0x45, 0x135, 0x37, 0x4A, 0x4E, 0x11C,                                    // NumLock, pad / * - + Enter
      0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,        // pad 1..9 0 .
      0x56, 0x15D,                                                             // non-US backslash, Menu
  };
  // Indexed by usage - 0xE0: left Ctrl, Shift, Alt and GUI, then the same four on the right.
  static constexpr uint16_t kModifiers[] = {0x1D, 0x2A, 0x38, 0x15B, 0x11D, 0x36, 0x138, 0x15C};
  uint16_t code = 0;
  // The lower bound keeps the index from going negative, and the upper one follows the table's
  // size. Usage 0x1E, the key 1, is index 26 and gives 0x02.
  if (usage >= 0x04 && usage < 0x04 + std::size(kMain)) code = kMain[usage - 0x04];
  if (usage >= 0xE0 && usage <= 0xE7) code = kModifiers[usage - 0xE0];
  // Covers both a usage outside the two tables and one marked 0 inside them.
  if (code == 0) return std::nullopt;
  // The cast keeps the low byte and drops the 0x100 mark, which becomes the flag: 0x11C for keypad
  // Enter turns into 0x1C with true, where the main Enter is 0x1C with false.
  return ScanKey{uint8_t(code), (code & 0x100) != 0};
}

}  // namespace tarvo::platform
