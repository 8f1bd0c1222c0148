/*
 * Checks scanKeyForSdl, which turns an SDL scancode into a PC set 1 code plus an extended flag, or
 * into nothing when the PC has no such key. One test compares chosen keys with fixed codes and
 * then walks the whole scancode range for collisions. The other holds the mapping against
 * platform::scanKeyByName, so that a key named in a script and the same key pressed in the window
 * give the same ScanKey.
 */
#include "host/window/keymap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/scancodes.h"

namespace tarvo::host {
namespace {

using platform::ScanKey;

TEST(Keymap, HostKeysBecomeSetOneCodes) {
  struct Case {
    SDL_Scancode sdl;
    ScanKey pc;
  };
  // Several pairs differ only in the flag: Enter and keypad Enter are both 0x1C, the arrow Up and
  // keypad 8 both 0x48. The two Shift keys instead have codes of their own, 0x2A and 0x36, with
  // the flag clear for both.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01, false}},   {SDL_SCANCODE_1, {0x02, false}},
      {SDL_SCANCODE_0, {0x0B, false}},        {SDL_SCANCODE_Q, {0x10, false}},
      {SDL_SCANCODE_P, {0x19, false}},        {SDL_SCANCODE_A, {0x1E, false}},
      {SDL_SCANCODE_L, {0x26, false}},        {SDL_SCANCODE_Z, {0x2C, false}},
      {SDL_SCANCODE_M, {0x32, false}},        {SDL_SCANCODE_SPACE, {0x39, false}},
      {SDL_SCANCODE_F1, {0x3B, false}},       {SDL_SCANCODE_F10, {0x44, false}},
      {SDL_SCANCODE_F11, {0x57, false}},      {SDL_SCANCODE_F12, {0x58, false}},
      {SDL_SCANCODE_RETURN, {0x1C, false}},   {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
      {SDL_SCANCODE_LCTRL, {0x1D, false}},    {SDL_SCANCODE_RCTRL, {0x1D, true}},
      {SDL_SCANCODE_LALT, {0x38, false}},     {SDL_SCANCODE_RALT, {0x38, true}},
      {SDL_SCANCODE_LSHIFT, {0x2A, false}},   {SDL_SCANCODE_RSHIFT, {0x36, false}},
      {SDL_SCANCODE_UP, {0x48, true}},        {SDL_SCANCODE_KP_8, {0x48, false}},
      {SDL_SCANCODE_DELETE, {0x53, true}},    {SDL_SCANCODE_KP_PERIOD, {0x53, false}},
      {SDL_SCANCODE_PAGEDOWN, {0x51, true}},  {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56, false}},
  };
  for (const auto& c : cases) {
    auto got = scanKeyForSdl(c.sdl);
    ASSERT_TRUE(got) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(*got, c.pc) << SDL_GetScancodeName(c.sdl);
  }
  // Keys without a mapping must give an empty result, not a zero code. Pause is among them: in set
  // 1 it sends a longer sequence starting with E1, which one code and a flag cannot hold.
  EXPECT_FALSE(scanKeyForSdl(SDL_SCANCODE_AUDIOPLAY));
  EXPECT_FALSE(scanKeyForSdl(SDL_SCANCODE_PAUSE));

  // No two host keys share a PC key, except the two places of the key
  // left of Enter on US and international boards.
  std::map<std::pair<int, bool>, SDL_Scancode> seen;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    auto k = scanKeyForSdl(SDL_Scancode(s));
    if (!k) continue;
    // The flag is part of the map's key, so 0x1C plain and 0x1C extended do not collide. On a
    // collision emplace keeps the older entry, and `it` then names the host key seen first. As the
    // loop goes upwards, that is BACKSLASH, with NONUSHASH the later one.
    auto [it, fresh] = seen.emplace(std::make_pair(int(k->code), k->extended), SDL_Scancode(s));
    if (!fresh) {
      EXPECT_TRUE(it->second == SDL_SCANCODE_BACKSLASH && s == SDL_SCANCODE_NONUSHASH)
          << SDL_GetScancodeName(it->second) << " and " << SDL_GetScancodeName(SDL_Scancode(s));
    }
  }
  // The loop above would also pass if nothing were mapped; this demands at least 100 different PC
  // keys.
  EXPECT_GE(seen.size(), 100u);
}

TEST(Keymap, AgreesWithTheScriptKeyNames) {
  // Where a PC has two such keys, the name means one of them: "Ctrl", "Shift" and "Alt" the left
  // ones, "Enter" the main one, and "Del" the extended 0x53 rather than the keypad's.
  const std::pair<const char*, SDL_Scancode> names[] = {
      {"a", SDL_SCANCODE_A},          {"z", SDL_SCANCODE_Z},       {"0", SDL_SCANCODE_0},
      {"9", SDL_SCANCODE_9},          {"F1", SDL_SCANCODE_F1},     {"F10", SDL_SCANCODE_F10},
      {"Enter", SDL_SCANCODE_RETURN}, {"Esc", SDL_SCANCODE_ESCAPE}, {"Tab", SDL_SCANCODE_TAB},
      {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Space", SDL_SCANCODE_SPACE},
      {"Up", SDL_SCANCODE_UP},        {"Down", SDL_SCANCODE_DOWN}, {"Left", SDL_SCANCODE_LEFT},
      {"Right", SDL_SCANCODE_RIGHT},  {"Home", SDL_SCANCODE_HOME}, {"End", SDL_SCANCODE_END},
      {"Ins", SDL_SCANCODE_INSERT},   {"Del", SDL_SCANCODE_DELETE},
      {"PgUp", SDL_SCANCODE_PAGEUP},  {"PgDn", SDL_SCANCODE_PAGEDOWN},
      {"Ctrl", SDL_SCANCODE_LCTRL},   {"Shift", SDL_SCANCODE_LSHIFT}, {"Alt", SDL_SCANCODE_LALT},
  };
  for (const auto& [name, sdl] : names) {
    auto byName = platform::scanKeyByName(name);
    ASSERT_TRUE(byName) << name;
    EXPECT_EQ(*byName, *scanKeyForSdl(sdl)) << name;
  }
}

}  // namespace
}  // namespace tarvo::host
