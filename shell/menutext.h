// Menus as text: the menu files in a form a person can read, diff and edit
// (UTF-8 lines), and that form written back into the menu files.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/menufiles.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::shell {

// What the setup editor lets a user enter: the extra and batch texts may
// fill their fields.
constexpr uint16_t kMainMenuEntries = 7, kSubmenuEntries = 6;
constexpr size_t kButtonChars = 8, kExtraChars = kExtraWidth, kBatchBytes = kBatchWidth;

enum class MenuField : uint8_t { Entry, Button, Hotkey, Extra, Kind, Batch };

struct MenuFault {
  uint16_t entry;  // position in the menu
  MenuField field;
  std::string reason;
};

// Every entry of `table` the setup editor would refuse, entry by entry and
// within one in the order of its form (at most one fault per field): the
// number of entries, button text 1..8, hotkey one character of the button
// text (same case), unique in the menu ignoring the case of a..z and not
// H or Z, extra text 1..30, batch text 1..156 bytes for a program entry,
// submenu entries in the main menu only. Empty when the menu can be saved.
std::vector<MenuFault> checkMenuTable(const MenuTable& table, bool mainMenu);

// One menu file in the text form.
struct MenuFileText {
  std::string name;  // HMENUE.INI or UNTER0.INI .. UNTER6.INI
  MenuTable table;
};

std::string formatMenuText(const std::vector<MenuFileText>& menus);

struct MenuTextFault {
  uint32_t line;  // 1-based
  std::string reason;
};
// At most this many faults are kept; the others are counted.
constexpr size_t kShownFaults = 100;
struct ParsedMenuText {
  std::vector<MenuFileText> menus;  // in the order of the text
  std::vector<MenuTextFault> faults;  // in line order; the menus are of no use unless empty
  uint32_t moreFaults = 0;  // past the first kShownFaults
};

// Reads the text form and checks it as a whole: each menu with
// checkMenuTable, the main menu given, and a submenu given for exactly the
// submenu entries of the main menu.
ParsedMenuText parseMenuText(std::string_view text);

// In the current shell run, on the menu files of its working directory:
// the main menu and the submenus its submenu entries name, as they are shown.
std::string exportMenus();
// Writes the menus of `text` through saveMenuSet. Faults go to `err` as
// "SOURCE:LINE: reason" (the first kShownFaults, then how many more), and
// then nothing is written; 0 on success, else 2.
int importMenus(std::string_view text, const std::string& source, std::ostream& err);

// The same in a shell run of their own on `machine`.
int runMenuExport(platform::Machine& machine, std::ostream& out, std::ostream& err);
int runMenuImport(platform::Machine& machine, const std::string& text, const std::string& source,
                  std::ostream& err);

}  // namespace tarvo::shell
