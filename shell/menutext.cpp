/*
 * Turns the menu tables into a line-based text form and back. Export loads the main menu and the
 * submenu file of each submenu entry and formats them as sections. Import parses the whole text,
 * gathers its faults with their line numbers, and hands the set to saveMenuSet only when there are
 * none. While parsing, line records grow beside the tables, so that a fault found later in a
 * finished table still points at a source line. Tables hold code page 437 bytes and the text form
 * is UTF-8, so every value is converted on the way.
 */
#include "shell/menutext.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "device/device.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "shell/menucommit.h"
#include "shell/shellrun.h"

namespace tarvo::shell {

namespace {

constexpr char kMainMenuFile[] = "HMENUE.INI";
// Also the size of the submenu array saveMenuSet takes: a name that passes isMenuFileName has a
// digit 0 to 6, which can index that array directly.
constexpr uint16_t kSubmenuPositions = 7;

// The length stops at N, so a field without a terminator is not read past its end. The view points
// into the entry and must not outlive it.
template <size_t N>
std::string_view textOf(const std::array<char, N>& field) {
  return {field.data(), strnlen(field.data(), N)};
}

// Clears the field first, so a shorter text leaves no bytes of the old one behind, and keeps the
// last byte 0. A text that is too long is cut without notice; callers report its length
// themselves.
template <size_t N>
void setText(std::array<char, N>& field, std::string_view bytes) {
  field.fill(0);
  std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), N - 1));
}

// Folds a to z alone, whatever the locale, so bytes above 0x7F such as umlauts stay distinct.
char foldAtoZ(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The sizes must be compared first: std::equal reads as many characters from b as a has.
bool sameHotkey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return foldAtoZ(x) == foldAtoZ(y); });
}

// Shared by the parser and checkMenuTable, so both word the same fault alike. Fields other than
// Button and Extra get the run line text.
std::string tooLong(MenuField field) {
  switch (field) {
    case MenuField::Button: return "button text longer than " + std::to_string(kButtonChars) + " characters";
    case MenuField::Extra: return "text longer than " + std::to_string(kExtraChars) + " characters";
    default: return "run lines longer than " + std::to_string(kBatchBytes) + " bytes (CR LF counts two)";
  }
}

std::string entriesFault(bool mainMenu) {
  return mainMenu ? "more than " + std::to_string(kMainMenuEntries) + " entries in the main menu"
                  : "more than " + std::to_string(kSubmenuEntries) + " entries in a submenu";
}

// --- writing the text form ---

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Control characters, blanks at either end, 0xFF (a blank that is none)
// and a backslash that would read as an escape become escapes \xHH; every
// other byte is its character, a backslash too, so that DOS paths stay
// as they are.
std::string escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    // The reader trims each value, so a plain blank at either end would be lost on the way back.
    const bool atEdge = i == 0 || i + 1 == bytes.size();
    // The four bytes \x41 are written as \x5Cx41. Reading turns \x5C into the backslash and takes
    // x41 as plain characters, which restores the four bytes.
    const bool readsAsEscape = b == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x' &&
                               isHexDigit(bytes[i + 2]) && isHexDigit(bytes[i + 3]);
    if (b < 0x20 || b == 0x7F || b == 0xFF || (b == ' ' && atEdge) || readsAsEscape) {
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    } else {
      out += platform::cp437ToUtf8(bytes.substr(i, 1));
    }
  }
  return out;
}

// A value as the text form writes it, for messages.
std::string shown(std::string_view bytes) { return "'" + escaped(bytes) + "'"; }

// Text of the file itself (UTF-8) for a message: control characters as
// escapes, so that a message cannot drive the user's terminal.
std::string printable(std::string_view text) {
  // Takes UTF-8, unlike escaped(), which takes code page 437 bytes: bytes from 0x80 up pass
  // through whole, so multi-byte characters survive.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const uint8_t b = uint8_t(c);
    if (b < 0x20 || b == 0x7F) out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    else out += c;
  }
  return out;
}

// An empty value leaves nothing after the equals sign and is read back as empty. Callers pad short
// key names to line up the signs; the parser trims the padding off.
void keyLine(std::string& out, const char* key, std::string_view bytes) {
  out += key;
  out += " =";
  if (!bytes.empty()) out += ' ' + escaped(bytes);
  out += '\n';
}

// --- reading the text form ---

std::string_view trimmed(std::string_view s) {
  // Once a character other than a blank or tab is found, the search from the end finds one too, so
  // the length cannot wrap.
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

int hexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  return -1;
}

// The code page 437 bytes of a value; false with `why` when it cannot be one.
bool decodeValue(std::string_view value, std::string& bytes, std::string& why) {
  // Decoding comes first, so that the index below counts characters and not UTF-8 bytes.
  const std::u32string chars = platform::decodeUtf8(value);
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    // Both digits are -1 when the value ends too soon. A valid low digit therefore proves that i +
    // 3 is in range, which makes reading chars[i + 1] below valid too.
    const int high = i + 2 < chars.size() ? hexDigit(chars[i + 2]) : -1;
    const int low = i + 3 < chars.size() ? hexDigit(chars[i + 3]) : -1;
    if (high >= 0 && low >= 0 && c == '\\' && chars[i + 1] == 'x') {
      // For \x41 the digits are 4 and 1, giving 4 * 16 + 1 = 65, the letter A. Skipping 3 here and
      // 1 in the loop passes all four characters.
      bytes += char(high * 16 + low);
      i += 3;
    } else if (c == U'\uFFFD') {
      // A U+FFFD that really stands in the text gets this message too, as it looks the same here
      // as a decoding error.
      why = "not UTF-8 text";
      return false;
    } else if (auto b = platform::unicodeToCp437(c)) {
      bytes += char(*b);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string code;
      // Four digits up to U+FFFF and six above, so U+1F600 is reported as U+01F600.
      for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) code += kHex[(c >> shift) & 15];
      why = "U+" + code + " is not in code page 437";
      return false;
    }
  }
  // An escape \x00 can put a 0 here although the parser refuses raw NUL bytes. The fields end at
  // their first 0, so the rest of the text would be lost.
  if (bytes.find('\0') != std::string::npos) {
    why = "a menu text cannot hold the byte 0";
    return false;
  }
  return true;
}

// Compares case exactly, so the caller folds the name to capitals first. The size test comes
// before name[5] and makes that access valid; 10 is UNTER, one digit and .INI.
bool isMenuFileName(const std::string& name) {
  return name == kMainMenuFile ||
         (name.size() == 10 && name.starts_with("UNTER") && name[5] >= '0' && name[5] < '0' + kSubmenuPositions &&
          name.ends_with(".INI"));
}

// Where each field of an entry was given, for the faults the checks find.
struct EntryLines {
  // Line numbers start at 1, so 0 means that the key was not given.
  uint32_t button = 0, hotkey = 0, extra = 0, kind = 0, batch = 0, tail = 0;
  std::array<bool, 6> faulted{};  // by MenuField: the reading has reported this field already
  // The run lines in full, while the entry's own field holds a cut copy. Only this one shows the
  // true length.
  std::string batchText;

  uint32_t of(MenuField field) const {
    const uint32_t line = field == MenuField::Hotkey ? hotkey
                          : field == MenuField::Extra ? extra
                          : field == MenuField::Kind  ? kind
                          : field == MenuField::Batch ? batch
                                                      : 0;
    return line ? line : button;
  }
};

// The entries grow in step with the menu table's count, so the same index names an entry in both.
struct SectionLines {
  uint32_t line = 0;
  std::vector<EntryLines> entries;
};

bool exists(const char* name) { return device::fileExists(name); }

// A menu file as the shell shows it; a missing one is empty and is not created.
MenuTable shownMenu(const std::string& name, uint16_t limit) {
  return exists(name.c_str()) ? loadMenu(name.c_str(), limit) : MenuTable{};
}

}  // namespace

// Reports at most one fault for each field of an entry and goes on to the next, so one call finds
// the faults of the whole table. An excess of entries is reported at the first position beyond the
// limit.
std::vector<MenuFault> checkMenuTable(const MenuTable& table, bool mainMenu) {
  std::vector<MenuFault> faults;
  const uint16_t limit = mainMenu ? kMainMenuEntries : kSubmenuEntries;
  if (table.count > limit) faults.push_back({limit, MenuField::Entry, entriesFault(mainMenu)});
  const uint16_t count = std::min<uint16_t>(table.count, table.entries.size());
  for (uint16_t p = 0; p < count; ++p) {
    const MenuEntry& e = table.entries[p];
    auto fault = [&faults, p](MenuField field, std::string reason) { faults.push_back({p, field, std::move(reason)}); };
    const std::string_view button = textOf(e.buttonText), hotkey = textOf(e.hotkey);
    const std::string_view extra = textOf(e.extraText), batch = textOf(e.batchText);

    if (button.empty()) fault(MenuField::Button, "the button text is empty");
    else if (button.size() > kButtonChars) fault(MenuField::Button, tooLong(MenuField::Button));

    if (hotkey.empty()) {
      fault(MenuField::Hotkey, "the hotkey is missing");
    } else if (hotkey.size() > 1) {
      // The field has room for two bytes so that a hotkey of two characters can still be seen here
      // as too long.
      fault(MenuField::Hotkey, "the hotkey is one character, not " + shown(hotkey));
    } else {
      // H and Z belong to the "Hilfe" and the exit or back buttons; a hotkey
      // missing from the button text outweighs one in use elsewhere. A pair
      // of equal hotkeys is reported at the later entry.
      const bool reserved = std::string_view("HhZz").find(hotkey[0]) != std::string_view::npos;
      // Stops at the first match: with the same hotkey on entries 1, 3 and 4, both 3 and 4 name
      // entry 1.
      int earlier = -1;
      for (uint16_t q = 0; q < p && earlier < 0; ++q)
        if (sameHotkey(hotkey, textOf(table.entries[q].hotkey))) earlier = q;
      // Case counts in this search, though not between hotkeys: s is refused for a button text
      // that holds only a capital S.
      if (button.find(hotkey[0]) == std::string_view::npos)
        fault(MenuField::Hotkey, "the hotkey " + shown(hotkey) + " does not occur in the button text");
      else if (reserved)
        fault(MenuField::Hotkey, "H and Z are the hotkeys of the Hilfe and exit buttons");
      else if (earlier >= 0)
        fault(MenuField::Hotkey, "the hotkey " + shown(hotkey) + " is entry " + std::to_string(earlier + 1) +
                                     "'s already (case does not count)");
    }

    if (extra.empty()) fault(MenuField::Extra, "the text is empty");
    else if (extra.size() > kExtraChars) fault(MenuField::Extra, tooLong(MenuField::Extra));

    if (e.isSubmenu() && !mainMenu) fault(MenuField::Kind, "a submenu holds program entries only");

    // A submenu entry may go without run lines, but any it has must still fit.
    if (!e.isSubmenu() && batch.empty()) fault(MenuField::Batch, "a program entry needs a run line");
    else if (batch.size() > kBatchBytes) fault(MenuField::Batch, tooLong(MenuField::Batch));
  }
  return faults;
}

std::string formatMenuText(const std::vector<MenuFileText>& menus) {
  std::string out = "# Menus of tarvo as text; tarvo --help describes the form.\n";
  for (const MenuFileText& menu : menus) {
    out += "\n[" + menu.name + "]\n";
    const uint16_t count = std::min<uint16_t>(menu.table.count, menu.table.entries.size());
    for (uint16_t p = 0; p < count; ++p) {
      const MenuEntry& e = menu.table.entries[p];
      if (p > 0) out += '\n';
      keyLine(out, "button", textOf(e.buttonText));
      keyLine(out, "hotkey", textOf(e.hotkey));
      keyLine(out, "text  ", textOf(e.extraText));
      // Without a kind line the parser leaves the entry a program, its zero default, so that kind
      // needs no line.
      if (e.isSubmenu()) keyLine(out, "kind  ", "submenu");
      // One run line per command line; bytes after the last line break
      // are the tail.
      std::string_view rest = textOf(e.batchText);
      // The bytes of CD GAMES, CR LF, PLAY, CR LF, EX become two run lines and the tail EX. Bytes
      // that end in CR LF leave the rest empty, so no tail is written. An empty command line comes
      // out as a run key without a value and is read back as a bare CR LF.
      while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        if (end == std::string_view::npos) {
          keyLine(out, "tail  ", rest);
          break;
        }
        keyLine(out, "run   ", rest.substr(0, end));
        rest.remove_prefix(end + 2);
      }
    }
  }
  return out;
}

// Reads on after a fault, so one pass reports as many as it can. The caller must look at the
// faults before using the menus, as tables with faults are returned too, holding cut or partly
// filled entries.
ParsedMenuText parseMenuText(std::string_view text) {
  ParsedMenuText parsed;
  // One element for each menu and in the same order; the checks at the end use one index for both.
  std::vector<SectionLines> sections;  // beside parsed.menus
  // The lines' faults come in line order: past the first ones shown they
  // are only counted, so that a huge wrong file costs no memory. The checks
  // of the whole menus after them add at most a few hundred.
  bool linesRead = false;
  auto fault = [&parsed, &linesRead](uint32_t line, std::string reason) {
    if (linesRead || parsed.faults.size() < kShownFaults) parsed.faults.push_back({line, std::move(reason)});
    else ++parsed.moreFaults;
  };

  MenuFileText* menu = nullptr;  // nullptr also after a [FILE] line that was refused
  bool skipping = false;         // the lines of a refused [FILE] are not read
  MenuEntry dropped;             // an entry beyond the limit is read into this
  EntryLines droppedLines;
  // Points into the last menu's table or at the dropped entry. Adding a menu may move the tables,
  // so a [FILE] line clears this first. The line record pointer is used only while this one is
  // set.
  MenuEntry* entry = nullptr;
  EntryLines* lines = nullptr;

  uint32_t number = 0;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // the mark some editors put first
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // For a last line without a line feed this lands beyond the end of the text, which ends the
    // loop.
    start = end + 1;
    // Counted before any line is skipped, so that the numbers match those of an editor.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) {
      fault(number, "NUL byte (not a text file?)");
      continue;
    }
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '[') {
      entry = nullptr;
      menu = nullptr;
      skipping = true;
      // Without a closing bracket one character less is cut off, so the name is whole in either
      // case and the checks below choose the message.
      std::string name(trimmed(line.substr(1, line.ends_with(']') ? line.size() - 2 : line.size() - 1)));
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return foldAtoZ(c); });
      const auto given = std::find_if(parsed.menus.begin(), parsed.menus.end(),
                                      [&name](const MenuFileText& m) { return m.name == name; });
      if (!line.ends_with(']')) {
        fault(number, "a [FILE] line ends with ]");
      } else if (!isMenuFileName(name)) {
        fault(number, "[" + printable(line.substr(1, line.size() - 2)) +
                          "] is no menu file: HMENUE.INI or UNTER0.INI .. UNTER6.INI");
      } else if (given != parsed.menus.end()) {
        fault(number, "[" + name + "] given twice (first on line " +
                          std::to_string(sections[size_t(given - parsed.menus.begin())].line) + ")");
      } else {
        parsed.menus.push_back({name, MenuTable{}});
        sections.push_back({number, {}});
        menu = &parsed.menus.back();
        skipping = false;
      }
      continue;
    }

    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      fault(number, "expected [FILE] or KEY = VALUE");
      continue;
    }
    // Comes after the test for an equals sign, so a malformed line is still reported under a
    // refused [FILE], while its keys and values are not.
    if (skipping) continue;
    // Keys must be in small letters. The line is split at its first equals sign, so run = SET A=B
    // keeps SET A=B as its value.
    const std::string key(trimmed(line.substr(0, equals)));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (!menu) {
      fault(number, "'" + printable(key) + "' before the first [FILE]");
      continue;
    }
    std::string bytes, why;
    // A value that cannot be decoded is reported once here. The branches below then mark its field
    // as faulted, which keeps the later table check from calling it empty or missing.
    const bool decoded = decodeValue(value, bytes, why);
    if (!decoded) fault(number, why);
    const bool mainMenu = menu->name == kMainMenuFile;

    if (key == "button") {
      MenuTable& table = menu->table;
      if (table.count >= (mainMenu ? kMainMenuEntries : kSubmenuEntries)) {
        fault(number, entriesFault(mainMenu));
        // The lines of a surplus entry are still read and checked, but into this spare one. It is
        // cleared each time, or the keys of one surplus entry would count as given twice in the
        // next.
        dropped = MenuEntry{};
        droppedLines = EntryLines{};
        entry = &dropped;
        lines = &droppedLines;
      } else {
        entry = &table.entries[table.count++];
        // Must stay paired with the count raised above: the checks at the end look up an entry's
        // lines by its table position.
        lines = &sections.back().entries.emplace_back();
      }
      lines->button = number;
      lines->faulted[size_t(MenuField::Button)] = !decoded;
      if (decoded && bytes.size() > kButtonChars) {
        fault(number, tooLong(MenuField::Button));
        lines->faulted[size_t(MenuField::Button)] = true;
      }
      setText(entry->buttonText, bytes);
      continue;
    }
    if (key != "hotkey" && key != "text" && key != "kind" && key != "run" && key != "tail") {
      fault(number, "unknown key '" + printable(key) + "' (button, hotkey, text, kind, run, tail)");
      continue;
    }
    if (!entry) {
      fault(number, "an entry starts with 'button ='");
      continue;
    }
    // True when the key is new in this entry and its value was decoded. The line is noted even for
    // a bad value, so a second line with the key still counts as a repeat.
    auto once = [&](uint32_t& at, MenuField field) {
      if (at) {
        fault(number, "'" + key + "' given twice in this entry (first on line " + std::to_string(at) + ")");
        lines->faulted[size_t(field)] = true;
        return false;
      }
      at = number;
      if (!decoded) lines->faulted[size_t(field)] = true;
      return decoded;
    };
    if (key == "hotkey") {
      if (once(lines->hotkey, MenuField::Hotkey)) {
        // Reported here, as the field keeps only two bytes of it.
        if (bytes.size() > 2) {
          fault(number, "the hotkey is one character, not " + shown(bytes));
          lines->faulted[size_t(MenuField::Hotkey)] = true;
        }
        setText(entry->hotkey, bytes);
      }
    } else if (key == "text") {
      if (once(lines->extra, MenuField::Extra)) {
        if (bytes.size() > kExtraChars) {
          fault(number, tooLong(MenuField::Extra));
          lines->faulted[size_t(MenuField::Extra)] = true;
        }
        setText(entry->extraText, bytes);
      }
    } else if (key == "kind") {
      if (once(lines->kind, MenuField::Kind)) {
        if (bytes == "program" || bytes == "submenu") {
          entry->kind = uint16_t(bytes == "program" ? EntryKind::Program : EntryKind::Submenu);
        } else {
          fault(number, "kind is program or submenu, not " + shown(bytes));
          lines->faulted[size_t(MenuField::Kind)] = true;
        }
      }
    } else {
      const bool tail = key == "tail";
      // The tail has no line break after it, so a run line added behind it would merge with it
      // into one command.
      if (lines->tail) {
        fault(number, "'" + key + "' after the tail (line " + std::to_string(lines->tail) + ")");
        lines->faulted[size_t(MenuField::Batch)] = true;
        continue;
      }
      if (tail) lines->tail = number;
      // Faults of the run lines as a whole point at the first of them.
      if (!lines->batch) lines->batch = number;
      if (!decoded) {
        lines->faulted[size_t(MenuField::Batch)] = true;
        continue;
      }
      // Reports the excess once, on the line that crosses the limit, and not again for each line
      // after it. The CR LF counts: a run line of 10 characters adds 12 bytes.
      const bool fitted = lines->batchText.size() <= kBatchBytes;
      lines->batchText += bytes;
      if (!tail) lines->batchText += "\r\n";
      if (fitted && lines->batchText.size() > kBatchBytes) {
        fault(number, tooLong(MenuField::Batch));
        lines->faulted[size_t(MenuField::Batch)] = true;
      }
      setText(entry->batchText, lines->batchText);
    }
  }

  // From here on every fault is kept, since those of the checks may belong to early lines and must
  // take part in the sorting below.
  linesRead = true;

  // The menus one by one, then as a set.
  const MenuFileText* mainMenu = nullptr;
  for (size_t m = 0; m < parsed.menus.size(); ++m) {
    const MenuFileText& file = parsed.menus[m];
    const bool isMain = file.name == kMainMenuFile;
    if (isMain) mainMenu = &file;
    for (const MenuFault& f : checkMenuTable(file.table, isMain)) {
      // The reading stops each table at its limit, so the fault for too many entries does not
      // arise here and f.entry has a line record.
      const EntryLines& at = sections[m].entries[f.entry];
      // One mistake gives one message: a field already reported while reading is passed over.
      if (!at.faulted[size_t(f.field)]) fault(at.of(f.field), f.reason);
    }
  }
  if (!mainMenu) {
    fault(1, "no [HMENUE.INI]: the main menu must be given");
  } else {
    // Valid because no menu is added after the reading, so the pointer still lies in the vector.
    const size_t mainIndex = size_t(mainMenu - parsed.menus.data());
    for (size_t m = 0; m < parsed.menus.size(); ++m) {
      const std::string& name = parsed.menus[m].name;
      if (m == mainIndex) continue;
      // The digit is the position in the main menu: UNTER3.INI belongs to position 3, which
      // messages call entry 4.
      const uint16_t p = uint16_t(name[5] - '0');
      if (p >= mainMenu->table.count || !mainMenu->table.entries[p].isSubmenu())
        fault(sections[m].line, "[" + name + "] holds the submenu of main entry " + std::to_string(p + 1) +
                                    ", which is no submenu entry");
    }
    for (uint16_t p = 0; p < mainMenu->table.count; ++p) {
      const std::string name = submenuFileName(p);
      // The opposite check: a submenu entry without its section would otherwise be saved with an
      // empty submenu that nobody asked for.
      if (mainMenu->table.entries[p].isSubmenu() &&
          std::none_of(parsed.menus.begin(), parsed.menus.end(),
                       [&name](const MenuFileText& m) { return m.name == name; }))
        fault(sections[mainIndex].entries[p].of(MenuField::Kind),
              "a submenu entry needs its [" + name + "] (empty for an empty submenu)");
    }
  }
  // The sort is stable, so faults on the same line stay in the order they were found. The cut
  // below then keeps those of the earliest lines and adds the others to the count.
  std::stable_sort(parsed.faults.begin(), parsed.faults.end(),
                   [](const MenuTextFault& a, const MenuTextFault& b) { return a.line < b.line; });
  if (parsed.faults.size() > kShownFaults) {
    parsed.moreFaults += uint32_t(parsed.faults.size() - kShownFaults);
    parsed.faults.resize(kShownFaults);
  }
  return parsed;
}

std::string exportMenus() {
  std::vector<MenuFileText> menus{{kMainMenuFile, shownMenu(kMainMenuFile, kMainMenuEntries)}};
  // A copy, because push_back below may move the elements and leave a reference into the vector
  // dangling.
  const MenuTable mainMenu = menus.front().table;
  for (uint16_t p = 0; p < mainMenu.count; ++p) {
    if (!mainMenu.entries[p].isSubmenu()) continue;
    const std::string name = submenuFileName(p);
    // A submenu file that is missing still gets its section, without entries, as the parser
    // demands one for each submenu entry.
    menus.push_back({name, shownMenu(name, kSubmenuEntries)});
  }
  return formatMenuText(menus);
}

// Returns 0 when the set was saved and 2 otherwise. Faults in the text end it before a menu file
// is opened.
int importMenus(std::string_view text, const std::string& source, std::ostream& err) {
  ParsedMenuText parsed = parseMenuText(text);
  std::string report;
  for (const MenuTextFault& f : parsed.faults)
    report += source + ':' + std::to_string(f.line) + ": " + f.reason + '\n';
  if (parsed.moreFaults) report += source + ": ... and " + std::to_string(parsed.moreFaults) + " more\n";
  err << report;
  if (!parsed.faults.empty()) return 2;

  MenuTable mainMenu;
  // Tables without a section stay empty; the parser has made sure that no submenu entry refers to
  // one of them.
  std::array<MenuTable, kSubmenuPositions> submenus{};
  for (const MenuFileText& file : parsed.menus) {
    if (file.name == kMainMenuFile) mainMenu = file.table;
    else submenus[size_t(file.name[5] - '0')] = file.table;
  }
  // The submenu files the present main menu names, as its editor would
  // find them; a missing main menu names none and is not created here.
  uint16_t loadedCount = 0, failure = 0;
  // The editor's loader keeps one record less than its limit, hence the + 1. The count decides
  // which old submenu files go: with 5 entries now and 3 program entries in the text, UNTER0.INI
  // to UNTER4.INI are removed.
  if (exists(kMainMenuFile)) loadMenuForEditing(kMainMenuFile, kMainMenuEntries + 1, loadedCount, &failure);
  // After a failed read the count may be too low, and submenu files that should go would stay
  // behind.
  if (failure) {
    err << source << ": " << kMainMenuFile << " in " << device::pc().dos().workingDirectory()
        << " cannot be read (DOS error " << failure << "); nothing was changed\n";
    return 2;
  }
  std::string failed;
  if (uint16_t result = saveMenuSet(mainMenu, submenus, loadedCount, &failed)) {
    err << source << ": the menu files in " << device::pc().dos().workingDirectory() << " could not be written ("
        << (failed.empty() ? std::string() : failed + ": ") << "DOS error " << result << "); nothing was changed\n";
    return 2;
  }
  return 0;
}

int runMenuExport(platform::Machine& machine, std::ostream& out, std::ostream&) {
  ShellRun run(machine);
  // Must come before the export: shownMenu tests whether a file exists before loadMenu can settle
  // a cut save. A menu file caught between its removal and the renaming of its scratch file would
  // be exported as empty.
  clearMenuLeftovers();
  out << exportMenus();
  return 0;
}

int runMenuImport(platform::Machine& machine, const std::string& text, const std::string& source,
                  std::ostream& err) {
  ShellRun run(machine);
  // Completes a cut save first, so that importMenus finds the main menu and counts its entries as
  // that save left them.
  clearMenuLeftovers();
  return importMenus(text, source, err);
}

}  // namespace tarvo::shell
