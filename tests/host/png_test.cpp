/*
 * Writes small pictures with the PNG writers and reads them back through test::readPng, comparing
 * size, pixel format and pixels. A failed write must return false with a reason that starts with
 * the path.
 */
#include "host/png.h"

#include <gtest/gtest.h>

#include "platform/scanout.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

TEST(Png, RgbReadsBackPixelForPixel) {
  test::TempDir dir;
  // Pure red, green and blue would expose swapped channels, and 0x123456 has three different
  // bytes, so any mix-up in their order changes it.
  const uint32_t rgb[6] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF};
  std::string error;
  ASSERT_TRUE(writeRgbPng(dir.path("a.png"), rgb, 3, 2, error)) << error;
  test::Png png = test::readPng(dir.path("a.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.format, uint32_t(PNG_FORMAT_RGB));  // 8-bit RGB, no alpha
  for (uint32_t i = 0; i < 6; ++i) {
    const uint8_t* p = png.at(i % 3, i / 3);
    EXPECT_EQ(uint32_t(p[0] << 16 | p[1] << 8 | p[2]), rgb[i]) << i;
  }
}

TEST(Png, ColoursAreGreyValuesAsTheyStand) {
  test::TempDir dir;
  // make_unique value-initialises the frame; the checks on pixels (16, 0) and (201, 100) count on
  // untouched entries being 0.
  auto frame = std::make_unique<platform::Frame>();
  for (int i = 0; i < 16; ++i) frame->index[size_t(i)] = uint8_t(i);
  // The last entry, row 479 and column 639, shows that the picture is written to its very end.
  frame->index[size_t(479 * 640 + 639)] = 15;
  frame->rgb[size_t(100 * 640 + 200)] = 0xA8A8A8;
  std::string error;
  ASSERT_TRUE(writeColours(dir.path("c.png"), *frame, error)) << error;
  ASSERT_TRUE(writeScreenshot(dir.path("s.png"), *frame, error)) << error;

  test::Png c = test::readPng(dir.path("c.png"));
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.width, 640u);
  EXPECT_EQ(c.height, 480u);
  EXPECT_EQ(c.format, uint32_t(PNG_FORMAT_GRAY));
  // The grey value is the colour index itself, not stretched to the full range: index 15 reads
  // back as 15, not as 255.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(*c.at(i, 0), i);
  EXPECT_EQ(*c.at(639, 479), 15);
  EXPECT_EQ(*c.at(16, 0), 0);

  test::Png s = test::readPng(dir.path("s.png"));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.width, 640u);
  EXPECT_EQ(s.height, 480u);
  EXPECT_EQ(s.at(200, 100)[0], 0xA8);
  EXPECT_EQ(s.at(200, 100)[2], 0xA8);
  EXPECT_EQ(s.at(201, 100)[0], 0);
}

TEST(Png, AFileThatCannotBeWrittenIsAnError) {
  test::TempDir dir;
  const uint8_t grey[1] = {7};
  std::string error;
  const std::string path = dir.path("missing/x.png");
  EXPECT_FALSE(writeGreyPng(path, grey, 1, 1, error));
  // The text after this prefix is left open.
  EXPECT_EQ(error.rfind(path + ": cannot write the PNG: ", 0), 0u) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tarvo::host
