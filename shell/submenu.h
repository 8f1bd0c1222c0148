// Submenus of the main menu.
#pragma once

#include <cstdint>

namespace tarvo::shell {

enum class SubmenuResult : uint16_t { HandedOver = 0, Back = 1, Edited = 2 };

SubmenuResult runSubmenu(const char* name, uint16_t position);

}  // namespace tarvo::shell
