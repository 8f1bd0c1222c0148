// Checks of drawn text and whole screens for the shell's screen tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/testfiles.h"
#include "host/png.h"
#include "platform/fonts.h"
#include "shelltest.h"

namespace tarvo::shell::test {

// The colour indices of the visible picture, row by row.
using Screen = std::vector<uint8_t>;

// One character cell of a ROM font (0: 8 x 8, 1: 8 x 14, 2: 8 x 16), at
// size 0 or doubled (size 2), with its top-left corner at (x0, y0): the
// glyph's pixels are `ink`, and unless something else in that colour
// crosses the cell (`alone` false), the rest of the cell is not.
inline void expectGlyph(const Screen& screen, uint16_t font, bool doubled, uint8_t code, uint16_t x0, uint16_t y0,
                        uint8_t ink, bool alone = true) {
  static const uint8_t* const kTables[] = {platform::kFont8x8, platform::kFont8x14, platform::kFont8x16};
  static constexpr uint16_t kRows[] = {8, 14, 16};
  const uint16_t scale = doubled ? 2 : 1;
  const uint8_t* glyph = kTables[font] + size_t(code) * kRows[font];
  int wrong = 0;
  for (uint16_t row = 0; row < kRows[font] * scale; ++row) {
    for (uint16_t col = 0; col < 8 * scale; ++col) {
      const bool set = (glyph[row / scale] >> (7 - col / scale)) & 1;
      const uint8_t colour = screen[size_t(y0 + row) * 640 + x0 + col];
      if (set ? colour != ink : alone && colour == ink) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "glyph " << int(code) << " at (" << x0 << "," << y0 << ") in colour " << int(ink);
}

// A line of text, cell by cell from (x0, y0).
inline void expectText(const Screen& screen, uint16_t font, const std::string& text, uint16_t x0, uint16_t y0,
                       uint8_t ink) {
  for (size_t i = 0; i < text.size(); ++i)
    expectGlyph(screen, font, false, uint8_t(text[i]), uint16_t(x0 + 8 * i), y0, ink);
}

// The visible picture's colour indices against a grey PNG of them in
// tests/shell/golden; when they differ, the actual picture is written to
// golden/NAME.actual.png in the build folder for review (copied over the
// reference, it becomes the new one).
inline void expectGolden(const Screen& actual, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TARVO_SOURCE_DIR) / "tests" / "shell" / "golden";
  const host::test::Png reference = host::test::readPng((dir / (name + ".png")).string());
  bool same = reference.ok && reference.width == 640 && reference.height == 480 && reference.channels() == 1 &&
              actual.size() == 640u * 480u && std::memcmp(reference.pixels.data(), actual.data(), actual.size()) == 0;
  if (same) return;
  std::string error;
  const fs::path out = fs::path(TARVO_BUILD_DIR) / "golden";
  const fs::path written = out / (name + ".actual.png");
  fs::create_directories(out);
  if (actual.size() == 640u * 480u) host::writeGreyPng(written.string(), actual.data(), 640, 480, error);
  ADD_FAILURE() << "the screen differs from " << (dir / (name + ".png")) << "; see " << written << " " << error;
}

inline void expectGolden(ShellMachine& m, const std::string& name) { expectGolden(m.screenIndices(), name); }

}  // namespace tarvo::shell::test
