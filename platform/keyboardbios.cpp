/*
 * Turns keyboard bytes into keystroke words and hands them out in order, with all state held in
 * emulated memory rather than in the object. processByte keeps a prefix flag between calls, lets
 * handleShiftKey take the modifier and lock keys, and passes other make codes through translate to
 * store. translate looks the key up in two constant tables, one for the main block and one for the
 * keypad, and answers 0 for nothing to store. peekKeystroke and removeKeystroke work on the other
 * end of the same ring, where equal head and tail mean empty.
 */
#include "platform/keyboardbios.h"

#include <array>
#include <string_view>

#include "platform/memory.h"

namespace tarvo::platform {

namespace {

constexpr uint32_t kDataArea = uint32_t(Memory::kBiosDataSegment) << 4;

// Shift flag bits (0040:0017 and 0040:0018, 0040:0096).
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
constexpr uint8_t kLeftCtrl = 0x01, kLeftAlt = 0x02;
constexpr uint8_t kAfterE0 = 0x02, kRightCtrl = 0x04, kRightAlt = 0x08, kEnhanced = 0x10;

constexpr uint16_t key(uint8_t scan, uint8_t character) { return uint16_t(scan << 8 | character); }

// The character that marks a keystroke only the extended int 16h functions
// report (they return it as 0); scan codes above 0x84 are extended-only too.
constexpr uint8_t kExtendedOnly = 0xF0;
// The character of the grey cursor and edit keys; grey Enter and grey '/'
// carry 0xE0 as scan code instead.
constexpr uint8_t kGrey = 0xE0;

// One key's keystroke without modifier, with Shift, Ctrl and Alt; 0 where the
// combination gives nothing.
struct KeyRow {
  uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

// Indexed by make code, 0x00 to 0x58. Entries not filled in stay 0 in all four columns, so those
// keys store nothing.
constexpr std::array<KeyRow, 0x59> makeMainTable() {
  std::array<KeyRow, 0x59> t{};
  t[0x01] = {0x011B, 0x011B, 0x011B, key(0x01, kExtendedOnly)};
  constexpr std::string_view digits = "1234567890-=", digitsShifted = "!@#$%^&*()_+";
  for (uint8_t i = 0; i < 12; ++i) {
    const uint8_t s = uint8_t(0x02 + i);
    // For i = 0 this gives scan code 0x02: 0x0231 for '1', 0x0221 for '!', and 0x7800 with Alt.
    t[s] = {key(s, digits[i]), key(s, digitsShifted[i]), 0, key(uint8_t(0x78 + i), 0)};
  }
  // These three must follow the loop, which sets the Ctrl column of the whole digit row to 0.
  t[0x03].ctrl = 0x0300;  // Ctrl+2 types NUL
  t[0x07].ctrl = 0x071E;
  t[0x0C].ctrl = 0x0C1F;
  t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, key(0x0E, kExtendedOnly)};
  t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};
  constexpr struct { uint8_t first; std::string_view letters; } letterRows[] = {
      {0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};
  for (const auto& row : letterRows) {
    for (size_t i = 0; i < row.letters.size(); ++i) {
      const uint8_t s = uint8_t(row.first + i);
      const uint8_t c = uint8_t(row.letters[i]);
      // ASCII arithmetic gives the other cases: 'a' (0x61) on scan code 0x1E becomes 0x1E61,
      // 0x1E41 with Shift, 0x1E01 with Ctrl and 0x1E00 with Alt.
      t[s] = {key(s, c), key(s, uint8_t(c - 0x20)), key(s, uint8_t(c & 0x1F)), key(s, 0)};
    }
  }
  constexpr struct { uint8_t scan; char plain, shifted, control; } punctuation[] = {
      {0x1A, '[', '{', 0x1B}, {0x1B, ']', '}', 0x1D}, {0x27, ';', ':', 0},
      {0x28, '\'', '"', 0},   {0x29, '`', '~', 0},    {0x2B, '\\', '|', 0x1C},
      {0x33, ',', '<', 0},    {0x34, '.', '>', 0},    {0x35, '/', '?', 0}};
  for (const auto& p : punctuation) {
    // A missing control character must give a whole word of 0; key(scan, 0) would be nonzero and
    // would be stored as a keystroke.
    t[p.scan] = {key(p.scan, uint8_t(p.plain)), key(p.scan, uint8_t(p.shifted)),
                 p.control ? key(p.scan, uint8_t(p.control)) : uint16_t(0), key(p.scan, kExtendedOnly)};
  }
  t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, key(0x1C, kExtendedOnly)};
  t[0x37] = {0x372A, 0x372A, 0x9600, key(0x37, kExtendedOnly)};
  t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};
  for (uint8_t i = 0; i < 10; ++i) {
    // F1 gives 0x3B00, 0x5400, 0x5E00 and 0x6800; F10, with i = 9, gives 0x4400, 0x5D00, 0x6700
    // and 0x7100.
    t[0x3B + i] = {key(uint8_t(0x3B + i), 0), key(uint8_t(0x54 + i), 0), key(uint8_t(0x5E + i), 0),
                   key(uint8_t(0x68 + i), 0)};
  }
  t[0x4A] = {0x4A2D, 0x4A2D, 0x8E00, key(0x4A, kExtendedOnly)};
  t[0x4E] = {0x4E2B, 0x4E2B, 0x9000, key(0x4E, kExtendedOnly)};
  t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};  // F11
  t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};  // F12
  return t;
}
constexpr auto kMainTable = makeMainTable();

// The keypad block 0x47..0x53 (without 0x4A and 0x4E): its digit with Num
// Lock, its cursor keystroke without, with Ctrl, and the scan codes its grey
// twin reports with Ctrl and with Alt.
struct PadRow {
  char digit = 0;
  uint16_t cursor = 0, ctrl = 0;
  uint8_t greyCtrl = 0, greyAlt = 0;
};
// Indexed by code - 0x47, so the blank rows for 0x4A and 0x4E have to stay to keep the later rows
// in place.
constexpr PadRow kPad[] = {
    {'7', 0x4700, 0x7700, 0x77, 0x97},  // Home
    {'8', 0x4800, 0x8D00, 0x8D, 0x98},  // Up
    {'9', 0x4900, 0x8400, 0x84, 0x99},  // PgUp
    {},
    {'4', 0x4B00, 0x7300, 0x73, 0x9B},  // Left
    {'5', key(0x4C, kExtendedOnly), 0x8F00, 0, 0},
    {'6', 0x4D00, 0x7400, 0x74, 0x9D},  // Right
    {},
    {'1', 0x4F00, 0x7500, 0x75, 0x9F},  // End
    {'2', 0x5000, 0x9100, 0x91, 0xA0},  // Down
    {'3', 0x5100, 0x7600, 0x76, 0xA1},  // PgDn
    {'0', 0x5200, 0x9200, 0x92, 0xA2},  // Ins
    {'.', 0x5300, 0x9300, 0x93, 0xA3},  // Del
};
const PadRow* padRow(uint8_t code) {
  // The range test comes first because it guards the index. Blank rows give nullptr too, which
  // sends grey minus and plus to the main table.
  if (code < 0x47 || code > 0x53 || kPad[code - 0x47].digit == 0) return nullptr;
  return &kPad[code - 0x47];
}

}  // namespace

KeyboardBios::KeyboardBios(Memory& memory) : memory_(memory) {
  setWord(kBufferStart, kBuffer);
  // 32 bytes from 0x1E put the end at 0x3E, one past the last word.
  setWord(kBufferEnd, kBuffer + 32);
  setWord(kBufferHead, kBuffer);
  setWord(kBufferTail, kBuffer);
  setByte(kShiftFlags, 0);
  setByte(kShiftFlags2, 0);
  setByte(kAltKeypad, 0);
  setByte(kKeyboardFlags3, kEnhanced);
}

uint8_t KeyboardBios::byteAt(uint16_t offset) { return memory_.read8(kDataArea + offset); }
void KeyboardBios::setByte(uint16_t offset, uint8_t value) { memory_.write8(kDataArea + offset, value); }
uint16_t KeyboardBios::wordAt(uint16_t offset) { return memory_.read16(kDataArea + offset); }
void KeyboardBios::setWord(uint16_t offset, uint16_t value) { memory_.write16(kDataArea + offset, value); }
void KeyboardBios::setBits(uint16_t offset, uint8_t bits, bool on) {
  const uint8_t v = byteAt(offset);
  setByte(offset, on ? uint8_t(v | bits) : uint8_t(v & ~bits));
}

// A 0xE0 byte only sets a flag in the data area; the next byte reads and clears it, so the prefix
// covers exactly one code.
void KeyboardBios::processByte(uint8_t byte, std::optional<uint8_t> character) {
  if (byte == 0xE0) {
    setBits(kKeyboardFlags3, kAfterE0, true);
    return;
  }
  const bool extended = byteAt(kKeyboardFlags3) & kAfterE0;
  setBits(kKeyboardFlags3, kAfterE0, false);
  const bool release = byte & 0x80;
  const uint8_t code = byte & 0x7F;
  // The shift frames a keyboard sends around grey keys are not shift keys.
  if (extended && (code == 0x2A || code == 0x36)) return;
  if (handleShiftKey(code, extended, release)) return;

  const uint8_t flags = byteAt(kShiftFlags);
  if (code == 0x52) {
    // Ins toggles the insert state when it acts as Ins, not as the digit 0.
    const bool digit = !extended && (((flags & kNumLock) != 0) != ((flags & (kLeftShift | kRightShift)) != 0));
    if (release) {
      // The key-down bit is cleared whatever the modifiers are now, since they may have changed
      // while the key was held.
      setBits(kShiftFlags2, kInsert, false);
    } else if (!(flags & kAlt) && !digit && !(byteAt(kShiftFlags2) & kInsert)) {
      setBits(kShiftFlags2, kInsert, true);
      setByte(kShiftFlags, uint8_t(flags ^ kInsert));
    }
  }
  if (release) return;
  if (character) {
    store(key(code, *character));
    return;
  }
  if (const uint16_t k = translate(code, extended)) store(k);
}

// Returns true when the code is used up here and must not reach translation.
bool KeyboardBios::handleShiftKey(uint8_t code, bool extended, bool release) {
  switch (code) {
    case 0x2A: setBits(kShiftFlags, kLeftShift, !release); return true;
    case 0x36: setBits(kShiftFlags, kRightShift, !release); return true;
    case 0x1D:
      // Left and right are recorded apart and the common flag is rebuilt from both, so releasing
      // one Ctrl while the other is held leaves Ctrl on. Alt below works the same way.
      if (extended) setBits(kKeyboardFlags3, kRightCtrl, !release);
      else setBits(kShiftFlags2, kLeftCtrl, !release);
      setBits(kShiftFlags, kCtrl, (byteAt(kKeyboardFlags3) & kRightCtrl) || (byteAt(kShiftFlags2) & kLeftCtrl));
      return true;
    case 0x38:
      if (extended) setBits(kKeyboardFlags3, kRightAlt, !release);
      else setBits(kShiftFlags2, kLeftAlt, !release);
      setBits(kShiftFlags, kAlt, (byteAt(kKeyboardFlags3) & kRightAlt) || (byteAt(kShiftFlags2) & kLeftAlt));
      // Letting go of either Alt ends a keypad entry and stores its code with scan code 0; a value
      // of 0 counts as no entry.
      if (release && byteAt(kAltKeypad) != 0) {
        store(key(0, byteAt(kAltKeypad)));
        setByte(kAltKeypad, 0);
      }
      return true;
    case 0x3A: case 0x45: case 0x46: {
      if (extended) return false;
      // Each lock has the same bit in both flag bytes, so one mask serves for the key-down state
      // and the toggle.
      const uint8_t bit = code == 0x3A ? kCapsLock : code == 0x45 ? kNumLock : 0x10;
      if (release) {
        setBits(kShiftFlags2, bit, false);
      } else if (!(byteAt(kShiftFlags2) & bit)) {  // a held key repeats without toggling again
        setBits(kShiftFlags2, bit, true);
        setByte(kShiftFlags, uint8_t(byteAt(kShiftFlags) ^ bit));
      }
      return true;
    }
    default: return false;
  }
}

// Alt wins over Ctrl, and Ctrl over Shift and the locks. Besides looking up, this also updates the
// Alt keypad entry.
uint16_t KeyboardBios::translate(uint8_t code, bool extended) {
  const uint8_t flags = byteAt(kShiftFlags);
  const bool alt = flags & kAlt, ctrl = flags & kCtrl;
  const bool shift = flags & (kLeftShift | kRightShift);
  const PadRow* pad = padRow(code);
  if (extended) {
    if (pad && pad->greyAlt) {
      if (alt) return key(pad->greyAlt, 0);
      return ctrl ? key(pad->greyCtrl, kGrey) : key(code, kGrey);
    }
    if (code == 0x1C) return alt ? 0xA600 : key(kGrey, ctrl ? 0x0A : 0x0D);
    if (code == 0x35) return alt ? 0xA400 : ctrl ? 0x9500 : key(kGrey, '/');
    return 0;
  }
  if (pad) {
    if (alt) {
      // Builds the code digit by digit, modulo 256: 1, 3, 0 gives 130, while 3, 0, 0 gives 300 -
      // 256 = 44.
      if (pad->digit != '.') setByte(kAltKeypad, uint8_t(byteAt(kAltKeypad) * 10 + (pad->digit - '0')));
      return 0;
    }
    if (ctrl) return pad->ctrl;
    // Shift reverses Num Lock: either one alone gives digits, both or neither the cursor
    // keystroke.
    const bool digits = ((flags & kNumLock) != 0) != shift;
    return digits ? key(code, uint8_t(pad->digit)) : pad->cursor;
  }
  if (code >= kMainTable.size()) return 0;
  const KeyRow& row = kMainTable[code];
  if (alt) {
    setByte(kAltKeypad, 0);  // another key ends a keypad entry
    return row.alt;
  }
  if (ctrl) return row.ctrl;
  const uint8_t plain = uint8_t(row.normal);
  const bool letter = plain >= 'a' && plain <= 'z';
  // Caps Lock reverses Shift for letters only: with both on, the A key gives 'a', but the 1 key
  // still gives '!'.
  return (letter && (flags & kCapsLock)) != shift ? row.shift : row.normal;
}

// One slot stays unused to tell full from empty, so the 16 words hold 15 keystrokes. A tail of
// 0x3C steps to 0x3E, which is the end, and wraps to 0x1E.
void KeyboardBios::store(uint16_t keystroke) {
  const uint16_t tail = wordAt(kBufferTail);
  uint16_t next = uint16_t(tail + 2);
  if (next >= wordAt(kBufferEnd)) next = wordAt(kBufferStart);
  if (next == wordAt(kBufferHead)) return;  // full: the key is lost
  setWord(tail, keystroke);
  setWord(kBufferTail, next);
}

// The order of the tests matters. Scan code 0 goes first so that a typed 0xE0 or 0xF0 is kept as a
// character, and 0xE0 as scan code comes before the limit of 0x84, which would drop it. Thus
// 0xE00D is reported as 0x1C0D, 0x48E0 as 0x4800, and 0x8500 (F11) is discarded.
std::optional<uint16_t> KeyboardBios::peekKeystroke() {
  for (;;) {
    const uint16_t head = wordAt(kBufferHead);
    if (head == wordAt(kBufferTail)) return std::nullopt;
    const uint16_t k = wordAt(head);
    const uint8_t character = uint8_t(k), scan = uint8_t(k >> 8);
    if (scan == 0) return k;  // a code entered on the keypad or typed without a key
    if (scan == kGrey) return key(character == '/' ? 0x35 : 0x1C, character);
    if (character == kExtendedOnly || scan > 0x84) {
      removeKeystroke();
      continue;
    }
    return character == kGrey ? key(scan, 0) : k;
  }
}

void KeyboardBios::removeKeystroke() {
  const uint16_t head = wordAt(kBufferHead);
  // On an empty buffer the head must not move, or it would pass the tail and old words would read
  // as new keystrokes.
  if (head == wordAt(kBufferTail)) return;
  uint16_t next = uint16_t(head + 2);
  if (next >= wordAt(kBufferEnd)) next = wordAt(kBufferStart);
  setWord(kBufferHead, next);
}

}  // namespace tarvo::platform
