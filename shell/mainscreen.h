// The main screen and the main loop.
#pragma once

namespace tarvo::shell {

// The program's main routine; returns the exit code or ends the program
// through the hand-off.
int runShell();
void drawMainScreen();
void buildMainMenu();

}  // namespace tarvo::shell
