/*
 * Turns X keysyms into PC keys or characters by two routes. scanKeyForKeysym looks up keys that
 * type nothing in a table; characterForKeysym and keyForTextKeysym first go through Unicode, then
 * on to a code page 437 byte or a US key. nullopt means that a route has nothing for the keysym,
 * so a caller can try another.
 */
#include "host/vnc/keysyms.h"

#include <rfb/keysym.h>

#include "platform/cp437.h"
#include "platform/scancodes.h"

namespace tarvo::host {

namespace {

struct Named {
  uint32_t keysym;
  const char* key;  // as the script names it
};

// Several keysyms may share a key: XK_ISO_Left_Tab, which X gives for Shift+Tab, is still Tab.
// Keypad digits are not here, as unicodeForKeysym treats them as text.
constexpr Named kKeys[] = {
    {XK_Escape, "Esc"},       {XK_Return, "Enter"},     {XK_Tab, "Tab"},
    {XK_ISO_Left_Tab, "Tab"}, {XK_BackSpace, "Backspace"},
    {XK_F1, "F1"},   {XK_F2, "F2"},   {XK_F3, "F3"},   {XK_F4, "F4"},   {XK_F5, "F5"},
    {XK_F6, "F6"},   {XK_F7, "F7"},   {XK_F8, "F8"},   {XK_F9, "F9"},   {XK_F10, "F10"},
    {XK_F11, "F11"}, {XK_F12, "F12"},
    {XK_Up, "Up"},     {XK_Down, "Down"}, {XK_Left, "Left"},    {XK_Right, "Right"},
    {XK_Home, "Home"}, {XK_End, "End"},   {XK_Page_Up, "PgUp"}, {XK_Page_Down, "PgDn"},
    {XK_Insert, "Ins"}, {XK_Delete, "Del"},
    {XK_Shift_L, "Shift"},  {XK_Shift_R, "RShift"}, {XK_Control_L, "Ctrl"},
    {XK_Control_R, "RCtrl"}, {XK_Alt_L, "Alt"},     {XK_Meta_L, "Alt"},
    {XK_Alt_R, "RAlt"},
    {XK_Caps_Lock, "CapsLock"}, {XK_Num_Lock, "NumLock"}, {XK_Scroll_Lock, "ScrollLock"},
    {XK_KP_Enter, "PadEnter"},
    {XK_KP_Home, "Pad7"}, {XK_KP_Up, "Pad8"},    {XK_KP_Page_Up, "Pad9"},
    {XK_KP_Left, "Pad4"}, {XK_KP_Begin, "Pad5"}, {XK_KP_Right, "Pad6"},
    {XK_KP_End, "Pad1"},  {XK_KP_Down, "Pad2"},  {XK_KP_Page_Down, "Pad3"},
    {XK_KP_Insert, "Pad0"}, {XK_KP_Delete, "Pad."},
};

std::optional<char32_t> unicodeForKeysym(uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  // X's Unicode keysyms carry the code point in the low 24 bits: 0x010003B1 gives 0x3B1.
  if ((keysym & 0xFF000000u) == 0x01000000u) return keysym & 0x00FFFFFFu;
  if (keysym == XK_EuroSign) return 0x20AC;
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return U'0' + (keysym - XK_KP_0);
  switch (keysym) {
    case XK_KP_Space: return U' ';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Separator: return U',';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Divide: return U'/';
    case XK_KP_Equal: return U'=';
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<platform::ScanKey> scanKeyForKeysym(uint32_t keysym) {
  for (const auto& k : kKeys)
    if (k.keysym == keysym) return platform::scanKeyByName(k.key);
  return std::nullopt;
}

std::optional<uint8_t> characterForKeysym(uint32_t keysym) {
  const auto c = unicodeForKeysym(keysym);
  // The 24-bit form can carry control codes too: 0x01000008 gives 8, which is refused here.
  if (!c || *c < 0x20 || *c == 0x7F) return std::nullopt;
  return platform::unicodeToCp437(*c);
}

std::optional<platform::ScanKey> keyForTextKeysym(uint32_t keysym) {
  auto c = unicodeForKeysym(keysym);
  if (!c || *c >= 0x80) return std::nullopt;
  // Folded so that C and c look up the same key, even when Shift changed between press and
  // release.
  if (*c >= U'A' && *c <= U'Z') *c += U'a' - U'A';
  const auto typed = platform::usKeyForCharacter(uint8_t(*c));
  if (!typed) return std::nullopt;
  return typed->key;
}

}  // namespace tarvo::host
