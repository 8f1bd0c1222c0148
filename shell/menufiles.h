// Menu files: fixed 200-byte records in HMENUE.INI and UNTER0.INI .. UNTER6.INI.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarvo::shell {

enum class EntryKind : uint16_t { Program = 0, Submenu = 1 };

// The five fields of a record, one after the other: width in the file and
// offset in the record.
constexpr uint16_t kButtonWidth = 10, kHotkeyWidth = 2, kExtraWidth = 30, kKindWidth = 2, kBatchWidth = 156;
constexpr uint16_t kButtonOffset = 0;
constexpr uint16_t kHotkeyOffset = kButtonOffset + kButtonWidth;
constexpr uint16_t kExtraOffset = kHotkeyOffset + kHotkeyWidth;
constexpr uint16_t kKindOffset = kExtraOffset + kExtraWidth;
constexpr uint16_t kBatchOffset = kKindOffset + kKindWidth;
constexpr uint16_t kRecordSize = kBatchOffset + kBatchWidth;

// Every text has room for its file field and a terminator.
struct MenuEntry {
  std::array<char, kButtonWidth + 1> buttonText{};
  std::array<char, kHotkeyWidth + 1> hotkey{};
  std::array<char, kExtraWidth + 1> extraText{};
  uint16_t kind = 0;  // EntryKind as stored; a hand-made value other than 1 acts as Program
  std::array<char, kBatchWidth + 1> batchText{};
  uint16_t submenuFile = 9;  // while editing: the position whose file holds the submenu; 9 none

  bool isSubmenu() const { return kind == uint16_t(EntryKind::Submenu); }
};

struct MenuTable {
  std::array<MenuEntry, 8> entries{};
  uint16_t count = 0;
};

MenuTable loadMenu(const char* fileName, uint16_t limit);
// `failure` (when given): the code of an open or read that failed, else 0; a
// menu that could not be read must not be saved over.
MenuTable loadMenuForEditing(const char* fileName, uint16_t limit, uint16_t& loadedCount,
                             uint16_t* failure = nullptr);
// 0 when the menu and its submenu files were written, else the code of the
// step that failed; nothing was changed then.
uint16_t saveMenu(MenuTable& table, const char* fileName, bool mainMenu, uint16_t loadedCount);
// The main menu together with the submenu of each of its submenu entries
// (submenus[p] for the entry at p), as a whole set: the submenu files of
// positions below `loadedCount` that hold no submenu entry any more are
// removed. Every new file is written whole before any old one is replaced
// or removed; 0, or the code of the step that failed, and nothing was
// changed then.
// `failedFile` (when given): the file whose step failed.
uint16_t saveMenuSet(MenuTable& mainMenu, std::array<MenuTable, 7>& submenus, uint16_t loadedCount,
                     std::string* failedFile = nullptr);
std::string submenuFileName(uint16_t position);

}  // namespace tarvo::shell
