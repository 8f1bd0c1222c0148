// The emulated terminal screen a command writes to, and the picture of it
// that the next start of the shell finds as its text screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/vtguard.h"

struct VTerm;

namespace tarvo::launcher {

inline constexpr int kPictureColumns = 80;
inline constexpr int kPictureRows = 25;

class Screen {
 public:
  Screen(int rows, int columns);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Bytes as a terminal receives them (UTF-8, control sequences), any at all.
  void feed(const char* bytes, size_t length);
  // Sizes beyond those of real terminals are taken as the nearest.
  void resize(int rows, int columns);

  // 80 x 25 bytes of code page 437, row by row: the row of the cursor at
  // the bottom with the 24 rows above it, blank rows on top where the screen
  // has fewer; the first 80 columns of each. Characters the code page lacks
  // show as '?'.
  std::string picture() const;

 private:
  void write(std::string_view bytes);
  // Moves a cursor outside the screen back onto it.
  void keepCursorOnScreen();

  VTerm* vt_;
  VtGuard guard_;
};

}  // namespace tarvo::launcher
