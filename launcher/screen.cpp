#include "launcher/screen.h"

#include <vterm.h>

#include <algorithm>
#include <vector>

#include "launcher/cp437.h"

namespace tarvo::launcher {

namespace {
// The cell after a double-width character.
constexpr uint32_t kWideTail = uint32_t(-1);
// libvterm writes past a row too narrow for a double-width character, and a
// double-width line halves the row.
constexpr int kMinColumns = 4;
constexpr int kMaxSide = 1000;

int height(int rows) { return std::clamp(rows, 1, kMaxSide); }
int width(int columns) { return std::clamp(columns, kMinColumns, kMaxSide); }

// A move to the cell nearest to `cursor` (relative to the scrolling region
// in origin mode, which keeps it on the screen all the same).
std::string moveNear(VTermPos cursor, int rows, int columns) {
  return "\x1b[" + std::to_string(std::clamp(cursor.row, 0, rows - 1) + 1) + ";" +
         std::to_string(std::clamp(cursor.col, 0, columns - 1) + 1) + "H";
}
}  // namespace

Screen::Screen(int rows, int columns) : vt_(vterm_new(height(rows), width(columns))) {
  guard_.resize(height(rows), width(columns));
  vterm_set_utf8(vt_, 1);
  // Answers to the program's queries are the real terminal's to give.
  vterm_output_set_callback(vt_, [](const char*, size_t, void*) {}, nullptr);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

Screen::~Screen() { vterm_free(vt_); }

void Screen::feed(const char* bytes, size_t length) {
  std::string safe;
  std::vector<size_t> restores;
  guard_.pass(std::string_view(bytes, length), safe, restores);
  size_t at = 0;
  for (size_t end : restores) {
    write(std::string_view(safe).substr(at, end - at));
    keepCursorOnScreen();
    at = end;
  }
  write(std::string_view(safe).substr(at));
}

void Screen::write(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void Screen::keepCursorOnScreen() {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0 || cursor.col >= columns)
    write(moveNear(cursor, rows, columns));
}

void Screen::resize(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;
  rows = height(rows);
  columns = width(columns);
  vterm_set_size(vt_, rows, columns);
  guard_.resize(rows, columns);
  // The scrolling region goes back to the whole screen, as a terminal's
  // does on a size change: libvterm keeps a region's top below a shrunk
  // screen's bottom and then scrolls a negative height. A shrink that moves
  // the text up can also leave the cursor above the screen, where the next
  // erase would write; the move after the region's reset keeps it on the
  // screen where it was.
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  write("\x1b[r" + moveNear(cursor, rows, columns));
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
