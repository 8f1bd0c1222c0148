#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "platform/fonts.h"

namespace tarvo::platform {
namespace {

struct Font {
  const uint8_t* glyphs;
  int height;
  int barRow;  // the row of the single horizontal box-drawing line
};
const Font kFonts[] = {{kFont8x8, 8, 4}, {kFont8x14, 14, 7}, {kFont8x16, 16, 7}};

std::vector<uint8_t> glyph(const Font& f, uint8_t code) {
  return std::vector<uint8_t>(f.glyphs + code * f.height, f.glyphs + (code + 1) * f.height);
}

// Runs of set pixels in a row.
int runs(uint8_t row) { return std::popcount(uint8_t(row & ~(row >> 1))); }

TEST(Fonts, GermanLettersOf8x16AsTheVgaRomDrawsThem) {
  struct Case {
    uint8_t code;
    uint8_t rows[16];
  } cases[] = {
      {0x84, {0x00, 0x00, 0xCC, 0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0xCC, 0xCC, 0x76, 0, 0, 0, 0}},  // ä
      {0x94, {0x00, 0x00, 0xC6, 0x00, 0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0, 0, 0, 0}},  // ö
      {0x81, {0x00, 0x00, 0xCC, 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x76, 0, 0, 0, 0}},  // ü
      {0x8E, {0x00, 0xC6, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},  // Ä
      {0x99, {0x00, 0xC6, 0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0, 0, 0, 0}},  // Ö
      {0x9A, {0x00, 0xC6, 0x00, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0, 0, 0, 0}},  // Ü
      {0xE1, {0x00, 0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xD8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0, 0, 0, 0}},  // ß
      {0x82, {0x00, 0x0C, 0x18, 0x30, 0x00, 0x7C, 0xC6, 0xFE, 0xC0, 0xC0, 0xC6, 0x7C, 0, 0, 0, 0}},  // é
  };
  for (const auto& c : cases)
    EXPECT_EQ(glyph(kFonts[2], c.code), std::vector<uint8_t>(c.rows, c.rows + 16)) << std::hex << int(c.code);
}

TEST(Fonts, UmlautsHaveTwoDotsOverTheLetterInEveryFont) {
  for (const Font& f : kFonts) {
    for (uint8_t code : {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A}) {
      std::vector<uint8_t> g = glyph(f, code);
      size_t top = 0;
      while (top < g.size() && g[top] == 0) ++top;
      ASSERT_LT(top, g.size());
      const uint8_t dots = g[top];
      uint8_t body = 0;
      int bodyRows = 0;
      for (size_t r = top + 1; r < g.size(); ++r) {
        body |= g[r];
        bodyRows += g[r] != 0;
      }
      SCOPED_TRACE(testing::Message() << "8x" << f.height << " code " << std::hex << int(code));
      EXPECT_EQ(runs(dots), 2);
      EXPECT_GE(bodyRows, 4);
      // Both dots stand within the columns of the letter below them.
      const int leftmost = std::countl_zero(body), rightmost = 7 - std::countr_zero(body);
      const int leftDot = std::countl_zero(dots), rightDot = 7 - std::countr_zero(dots);
      EXPECT_LE(leftmost, leftDot + 1);
      EXPECT_GE(rightmost, rightDot - 1);
    }
  }
}

// The box-drawing characters in the IBM layout: single lines in the middle
// columns (0x18), double lines two pixels apart (0x36), the horizontal line
// on the bar row and the double one on the bar row and two rows above it.
TEST(Fonts, BoxDrawingLinesMeetInEveryFont) {
  struct Single {
    uint8_t code, above, bar, below;
  } singles[] = {
      {0xB3, 0x18, 0x18, 0x18}, {0xC4, 0x00, 0xFF, 0x00}, {0xC5, 0x18, 0xFF, 0x18},
      {0xDA, 0x00, 0x1F, 0x18}, {0xBF, 0x00, 0xF8, 0x18}, {0xC0, 0x18, 0x1F, 0x00},
      {0xD9, 0x18, 0xF8, 0x00},
  };
  for (const Font& f : kFonts) {
    SCOPED_TRACE(testing::Message() << "8x" << f.height);
    const int r = f.barRow;
    for (const auto& s : singles) {
      std::vector<uint8_t> expected(size_t(f.height), s.below);
      for (int y = 0; y < r; ++y) expected[size_t(y)] = s.above;
      expected[size_t(r)] = s.bar;
      EXPECT_EQ(glyph(f, s.code), expected) << std::hex << int(s.code);
    }
    std::vector<uint8_t> doubleHorizontal(size_t(f.height), 0x00);
    doubleHorizontal[size_t(r - 2)] = doubleHorizontal[size_t(r)] = 0xFF;
    EXPECT_EQ(glyph(f, 0xCD), doubleHorizontal);
    EXPECT_EQ(glyph(f, 0xBA), std::vector<uint8_t>(size_t(f.height), 0x36));
    std::vector<uint8_t> doubleCorner(size_t(f.height), 0x36);
    for (int y = 0; y < r - 2; ++y) doubleCorner[size_t(y)] = 0x00;
    doubleCorner[size_t(r - 2)] = 0x3F;
    doubleCorner[size_t(r - 1)] = 0x30;
    doubleCorner[size_t(r)] = 0x37;
    EXPECT_EQ(glyph(f, 0xC9), doubleCorner);
  }
}

}  // namespace
}  // namespace tarvo::platform
