// The main screen and the main loop.
#pragma once

#include <cstdint>

#include "shell/menufiles.h"

namespace tarvo::shell {

// The program's main routine; returns the exit code or ends the program
// through the hand-off.
int runShell();
void drawMainScreen();
void buildMainMenu();

// Shared with the submenus.

// The next non-zero command code of the input loop (its low byte).
uint8_t waitForCommand();
// Reads a menu for display while the "Men\x81initialisierung..." notice shows.
MenuTable loadMenuWithNotice(const char* fileName, uint16_t limit);
// The position of the entry a command code chooses, or -1: letters fold to
// upper case, umlauts to lower case, and a hotkey matches the code or, from
// 64 up, the code + 32.
int entryForCode(const MenuTable& table, uint8_t code);
// One entry row: the button at (x, y0)-(x + 100, y0 + 30) with its label
// (" >>" after a submenu's) and underline, and the sunken field beside it
// holding `shownText`.
void drawEntryRow(const MenuEntry& entry, uint16_t x, uint16_t y0, const char* shownText);

}  // namespace tarvo::shell
