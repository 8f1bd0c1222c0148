// The menu setup editor.
#pragma once

#include <cstdint>

#include "shell/menufiles.h"

namespace tarvo::shell {

// The menu index of the main menu; 0..6 are the submenus of those positions.
constexpr uint16_t kMainMenuIndex = 9;

// Edits the main menu (kMainMenuIndex) or the submenu of main position
// `menuIndex`, whose name (the main entry's button text) goes into the title.
// Returns when the user has saved or cancelled; the caller rebuilds its
// screen.
void runSetupEditor(const char* name, uint16_t menuIndex);

// The checks the editor makes before it takes a hotkey and before it saves.

enum class HotkeyVerdict { Accepted, InUse, NotInText };
// The hotkey of entry `position` against the letters the menus keep for
// themselves, the other entries' hotkeys (a..z case-blind) and the entry's
// own button text (case-exact); a fault in the button text outweighs a
// duplicate. An empty hotkey is left to the save check.
HotkeyVerdict checkHotkey(const MenuTable& table, uint16_t position);

struct MissingField {
  uint16_t entry;
  const char* name;  // nine characters, for "... ohne Inhalt!"
};
// The first entry with an empty field, fields in the order button text,
// hotkey, extra text and (program entries only) batch text; entry = count
// when every entry is complete.
MissingField findMissingField(const MenuTable& table);

}  // namespace tarvo::shell
