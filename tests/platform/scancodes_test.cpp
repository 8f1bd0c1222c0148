/*
 * Checks three lookups that lead to PC scan codes: from a key name, from a character on a US
 * keyboard, and from a USB usage number. Each returns an optional that is empty when there is no
 * such key, and each test pairs a table of known answers with a list of inputs that must be
 * refused. A key is a code plus an extended flag, because several keys share a code and differ
 * only in that flag.
 */
#include <gtest/gtest.h>

#include "platform/scancodes.h"

namespace tarvo::platform {
namespace {

TEST(ScanCodes, KeysByName) {
  // Upper and lower case are mixed on purpose, as names match in either. Up and Pad8 share 0x48
  // and are told apart by the extended flag alone.
  struct Case {
    const char* name;
    ScanKey key;
  } cases[] = {
      {"a", {0x1E}},         {"Q", {0x10}},          {"m", {0x32}},          {"z", {0x2C}},
      {"1", {0x02}},         {"9", {0x0A}},          {"0", {0x0B}},          {"F1", {0x3B}},
      {"f10", {0x44}},       {"F11", {0x57}},        {"F12", {0x58}},        {"Enter", {0x1C}},
      {"ESC", {0x01}},       {"Tab", {0x0F}},        {"Backspace", {0x0E}},  {"Space", {0x39}},
      {"Up", {0x48, true}},  {"down", {0x50, true}}, {"Left", {0x4B, true}}, {"Right", {0x4D, true}},
      {"Home", {0x47, true}}, {"End", {0x4F, true}}, {"Ins", {0x52, true}},  {"Del", {0x53, true}},
      {"PgUp", {0x49, true}}, {"pgdn", {0x51, true}}, {"Ctrl", {0x1D}},       {"Shift", {0x2A}},
      {"Alt", {0x38}},       {"RCtrl", {0x1D, true}}, {"Pad8", {0x48}},       {"PadEnter", {0x1C, true}},
  };
  for (const auto& c : cases) {
    auto key = scanKeyByName(c.name);
    // ASSERT rather than EXPECT: an empty optional must not be dereferenced on the next line.
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
  // A name has to match whole: no trailing space, no key combination, no leading zero, and
  // function keys only from 1 to 12.
  for (const char* unknown : {"", "F0", "F13", "F01", "aa", "Ctrl+C", "Up ", "@"})
    EXPECT_FALSE(scanKeyByName(unknown)) << '"' << unknown << '"';
}

TEST(ScanCodes, UsKeysForCharacters) {
  // Shifted and unshifted characters of one key give the same code, such as '1' and '!' with 0x02;
  // only the shift flag differs.
  struct Case {
    char character;
    uint8_t code;
    bool shift;
  } cases[] = {
      {'a', 0x1E, false}, {'A', 0x1E, true},  {'p', 0x19, false}, {'M', 0x32, true},
      {'1', 0x02, false}, {'!', 0x02, true},  {'0', 0x0B, false}, {')', 0x0B, true},
      {'-', 0x0C, false}, {'+', 0x0D, true},  {'[', 0x1A, false}, {'}', 0x1B, true},
      {';', 0x27, false}, {'"', 0x28, true},  {'`', 0x29, false}, {'\\', 0x2B, false},
      {'|', 0x2B, true},  {',', 0x33, false}, {'>', 0x34, true},  {'/', 0x35, false},
      {' ', 0x39, false}, {'\r', 0x1C, false}, {'\t', 0x0F, false}, {'\b', 0x0E, false},
      {'\x1b', 0x01, false},
  };
  for (const auto& c : cases) {
    auto typed = usKeyForCharacter(uint8_t(c.character));
    ASSERT_TRUE(typed) << c.character;
    EXPECT_EQ(*typed, (TypedKey{{c.code, false}, c.shift})) << c.character;
  }
  // Line feed, 0x0A, has no key although carriage return maps to Enter, and codes above 0x7F have
  // none on a US keyboard.
  for (uint8_t keyless : {0x00, 0x03, 0x0A, 0x7F, 0x81, 0x84, 0x94, 0xE1, 0xFF})
    EXPECT_FALSE(usKeyForCharacter(keyless)) << int(keyless);
}

TEST(ScanCodes, UsbUsages) {
  // USB numbers the letters alphabetically while scan codes follow the key positions, so the
  // mapping needs a table: 0x04 is A with 0x1E, 0x1D is Z with 0x2C. Both slash keys give 0x35,
  // the keypad one extended. Right Shift has its own code, 0x36, whereas right Alt is the extended
  // form of 0x38.
  struct Case {
    uint16_t usage;
    ScanKey key;
  } cases[] = {
      {0x04, {0x1E}},       {0x1D, {0x2C}},       {0x1E, {0x02}},       {0x27, {0x0B}},
      {0x28, {0x1C}},       {0x29, {0x01}},       {0x2C, {0x39}},       {0x38, {0x35}},
      {0x3A, {0x3B}},       {0x43, {0x44}},       {0x45, {0x58}},       {0x4A, {0x47, true}},
      {0x4F, {0x4D, true}}, {0x52, {0x48, true}}, {0x54, {0x35, true}}, {0x58, {0x1C, true}},
      {0x59, {0x4F}},       {0x62, {0x52}},       {0x63, {0x53}},       {0xE0, {0x1D}},
      {0xE5, {0x36}},       {0xE6, {0x38, true}},
  };
  for (const auto& c : cases) {
    auto key = scanKeyForUsbUsage(c.usage);
    ASSERT_TRUE(key) << c.usage;
    EXPECT_EQ(*key, c.key) << c.usage;
  }
  // 0x03 lies just before the letters, and 0xDF and 0xE8 lie on either side of the modifier keys
  // 0xE0 to 0xE7.
  for (uint16_t none : {0x00, 0x03, 0x48, 0x66, 0xDF, 0xE8})
    EXPECT_FALSE(scanKeyForUsbUsage(none)) << none;
}

}  // namespace
}  // namespace tarvo::platform
