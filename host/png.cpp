/*
 * Writes pixel buffers to PNG files through libpng's simplified interface. The frame writers pass
 * the frame's own arrays to the RGB and grey writers, which settle format and row length and end
 * in one shared write that turns a failure into a message.
 */
#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/scanout.h"

namespace tarvo::host {

namespace {

bool write(const std::string& path, uint32_t format, const void* pixels, int width, int height,
           int rowBytes, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  // A failure inside libpng need not set errno; starting from zero keeps an older value from
  // naming the wrong cause and lets the message fall back to libpng's own.
  errno = 0;
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels, rowBytes, nullptr)) return true;
  error = path + ": cannot write the PNG: " + (errno ? std::strerror(errno) : image.message);
  png_image_free(&image);
  return false;
}

}  // namespace

bool writeRgbPng(const std::string& path, const uint32_t* rgb, int width, int height,
                 std::string& error) {
  std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 3);
  // A pixel 0x00123456 becomes the bytes 12 34 56; its top byte is dropped.
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
    bytes[i * 3] = uint8_t(rgb[i] >> 16);
    bytes[i * 3 + 1] = uint8_t(rgb[i] >> 8);
    bytes[i * 3 + 2] = uint8_t(rgb[i]);
  }
  // Rows are packed: 640 pixels take 1920 bytes.
  return write(path, PNG_FORMAT_RGB, bytes.data(), width, height, width * 3, error);
}

bool writeGreyPng(const std::string& path, const uint8_t* grey, int width, int height,
                  std::string& error) {
  return write(path, PNG_FORMAT_GRAY, grey, width, height, width, error);
}

bool writeScreenshot(const std::string& path, const platform::Frame& frame, std::string& error) {
  return writeRgbPng(path, frame.rgb.data(), platform::Frame::kWidth, platform::Frame::kHeight,
                     error);
}

bool writeColours(const std::string& path, const platform::Frame& frame, std::string& error) {
  return writeGreyPng(path, frame.index.data(), platform::Frame::kWidth, platform::Frame::kHeight,
                      error);
}

}  // namespace tarvo::host
