/*
 * Keeps a libvterm terminal up to date with the command's output and turns its cells into a fixed
 * block of code page 437 bytes. feed() and resize() change that terminal; picture() only reads it,
 * so it can be taken at any point.
 */
#include "launcher/screen.h"

#include <vterm.h>

#include <algorithm>

#include "launcher/cp437.h"

namespace tarvo::launcher {

namespace {
// The cell after a double-width character.
constexpr uint32_t kWideTail = uint32_t(-1);
}  // namespace

Screen::Screen(int rows, int columns) : vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  // Answers to the program's queries are the real terminal's to give.
  vterm_output_set_callback(vt_, [](const char*, size_t, void*) {}, nullptr);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  // With the alternate screen on, a full-screen program that leaves it brings back the text from
  // before.
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

Screen::~Screen() { vterm_free(vt_); }

void Screen::feed(const char* bytes, size_t length) {
  if (length > 0) vterm_input_write(vt_, bytes, length);
}

void Screen::resize(int rows, int columns) {
  if (rows > 0 && columns > 0) vterm_set_size(vt_, rows, columns);
}

std::string Screen::picture() const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  const int last = std::clamp(cursor.row, 0, rows - 1);
  const int first = std::max(0, last - (kPictureRows - 1));
  const int top = kPictureRows - (last - first + 1);

  std::string out(size_t(kPictureColumns) * kPictureRows, ' ');
  const VTermScreen* screen = vterm_obtain_screen(vt_);
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < std::min(columns, kPictureColumns); ++column) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(screen, VTermPos{row, column}, &cell)) continue;
      const uint32_t c = cell.chars[0];
      char byte = ' ';
      // Both halves of this test leave a blank, so a wide character still fills two columns.
      if (c != 0 && c != kWideTail) {
        const auto cp = toCp437(char32_t(c));
        byte = cp ? char(*cp) : '?';
      }
      out[size_t(top + row - first) * kPictureColumns + size_t(column)] = byte;
    }
  }
  return out;
}

}  // namespace tarvo::launcher
