// The small editor window for the text fields of a menu entry.
#pragma once

#include <cstdint>

namespace tarvo::shell {

constexpr uint16_t kSingleLine = 1;  // any other mode edits several lines

// Edits the zero-terminated `text` in place until Enter ends it. `text` has
// room for `maximum` characters and a terminator, and every byte after the
// terminator is zero; it stays so. A line break is CR LF and counts as two.
// Returns at once, leaving the text alone, while a dialog is open.
void editText(char* text, uint16_t maximum, uint16_t mode);

}  // namespace tarvo::shell
