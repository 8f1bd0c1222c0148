/*
 * Checks how a viewer's keysyms are sorted into PC keys and typed characters, using tables of
 * keysyms and expected results. One lookup gives a scan key for keys that type nothing, another a
 * code page 437 character for text, and a third the US key behind a letter or digit, for use with
 * Ctrl. A keysym outside a lookup's range gives an empty result: Return and F1 are keys but no
 * characters, and 'a' is the reverse.
 */
#include "host/vnc/keysyms.h"

#include <gtest/gtest.h>
#include <rfb/keysym.h>

namespace tarvo::host {
namespace {

using platform::ScanKey;

TEST(VncKeysyms, KeysThatTypeNothingAreThePcKeys) {
  struct Case {
    uint32_t keysym;
    ScanKey pc;
  };
  // The flag marks the extended keys, which alone tells some pairs apart: Return and keypad Enter
  // share 1C, and the arrow Up and keypad Up share 48.
  const Case cases[] = {
      {XK_Escape, {0x01, false}},    {XK_Return, {0x1C, false}},   {XK_KP_Enter, {0x1C, true}},
      {XK_BackSpace, {0x0E, false}}, {XK_Tab, {0x0F, false}},      {XK_F1, {0x3B, false}},
      {XK_F5, {0x3F, false}},        {XK_F10, {0x44, false}},      {XK_F12, {0x58, false}},
      {XK_Control_L, {0x1D, false}}, {XK_Control_R, {0x1D, true}}, {XK_Alt_L, {0x38, false}},
      {XK_Alt_R, {0x38, true}},      {XK_Shift_L, {0x2A, false}},  {XK_Shift_R, {0x36, false}},
      {XK_Up, {0x48, true}},         {XK_KP_Up, {0x48, false}},    {XK_Delete, {0x53, true}},
      {XK_KP_Delete, {0x53, false}}, {XK_Page_Down, {0x51, true}}, {XK_Home, {0x47, true}},
  };
  for (const auto& c : cases) {
    auto got = scanKeyForKeysym(c.keysym);
    ASSERT_TRUE(got) << std::hex << c.keysym;
    EXPECT_EQ(*got, c.pc) << std::hex << c.keysym;
  }
  // Text, AltGr and keys the PC lacks are no keys of their own.
  for (uint32_t keysym : {uint32_t('a'), uint32_t(XK_adiaeresis), uint32_t(XK_ISO_Level3_Shift),
                          uint32_t(XK_Pause), uint32_t(XK_Super_L)})
    EXPECT_FALSE(scanKeyForKeysym(keysym)) << std::hex << keysym;
}

TEST(VncKeysyms, TextIsTypedInCodePage437WhateverTheViewersLayout) {
  struct Case {
    uint32_t keysym;
    int cp437;  // -1: types nothing
  };
  // A keysym from 0x01000000 up carries a Unicode code point: 0x010000E4 is U+00E4 and must give
  // the same 0x84 as XK_adiaeresis. Control characters such as 0x7F and 0x01000007 type nothing,
  // and neither does the euro sign, which code page 437 lacks.
  const Case cases[] = {
      {'a', 'a'},  {'Z', 'Z'},  {'@', '@'},  {' ', ' '},  {'~', '~'},
      // A German layout sends these keysyms; Latin-1 and Unicode ones alike.
      {XK_adiaeresis, 0x84}, {XK_Odiaeresis, 0x99}, {XK_udiaeresis, 0x81}, {XK_ssharp, 0xE1},
      {XK_sterling, 0x9C},   {XK_degree, 0xF8},     {0x010000E4, 0x84},
      {XK_KP_5, '5'},        {XK_KP_Add, '+'},      {XK_EuroSign, -1},     {XK_Return, -1},
      {XK_F1, -1},           {0x7F, -1},            {0x01000007, -1},
  };
  for (const auto& c : cases) {
    auto got = characterForKeysym(c.keysym);
    if (c.cp437 < 0) {
      EXPECT_FALSE(got) << std::hex << c.keysym;
    } else {
      EXPECT_TRUE(got) << std::hex << c.keysym;
      // EXPECT_TRUE goes on after a failure, so an empty result must not be dereferenced here.
      if (got) {
        EXPECT_EQ(*got, c.cp437) << std::hex << c.keysym;
      }
    }
  }
}

// Both cases of a letter give the same key, as Shift is a key of its own. A letter without a US
// key, such as the a-umlaut, gives none.
TEST(VncKeysyms, TextWithCtrlIsTheUsKeyOfItsLetter) {
  EXPECT_EQ(keyForTextKeysym('c'), (ScanKey{0x2E, false}));
  EXPECT_EQ(keyForTextKeysym('C'), (ScanKey{0x2E, false}));
  EXPECT_EQ(keyForTextKeysym('z'), (ScanKey{0x2C, false}));  // a German Z too
  EXPECT_EQ(keyForTextKeysym('1'), (ScanKey{0x02, false}));
  EXPECT_FALSE(keyForTextKeysym(XK_adiaeresis));
}

}  // namespace
}  // namespace tarvo::host
