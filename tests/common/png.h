// Reading a PNG file back as libpng sees it.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvo::test {

// A PNG as libpng reads it: the file's own format and its pixels in that format.
struct Png {
  bool ok = false;
  uint32_t width = 0, height = 0, format = 0;
  std::vector<uint8_t> pixels;
  int channels() const { return int(PNG_IMAGE_PIXEL_CHANNELS(format)); }
  const uint8_t* at(uint32_t x, uint32_t y) const {
    return &pixels[(size_t(y) * width + x) * size_t(channels())];
  }
};

inline Png readPng(const std::string& path) {
  Png png;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  png.width = image.width;
  png.height = image.height;
  png.format = image.format;  // as stored in the file
  png.pixels.resize(PNG_IMAGE_SIZE(image));
  png.ok = png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr) != 0;
  return png;
}

}  // namespace tarvo::test
