// The menu setup editor.
#pragma once

#include <cstdint>

namespace tarvo::shell {

// Edits the main menu (name nullptr) or the submenu of main position
// `position` named `name`.
void runSetupEditor(const char* name, uint16_t position);

}  // namespace tarvo::shell
