// PNG files of the displayed picture.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::platform {
struct Frame;
}

namespace tarvo::host {

// 8-bit RGB from 0x00RRGGBB pixels, rows top to bottom.
bool writeRgbPng(const std::string& path, const uint32_t* rgb, int width, int height,
                 std::string& error);
// 8-bit grey, one byte a pixel, written as it stands.
bool writeGreyPng(const std::string& path, const uint8_t* grey, int width, int height,
                  std::string& error);

// The displayed frame, pointer included.
bool writeScreenshot(const std::string& path, const platform::Frame& frame, std::string& error);
// The colour indices 0..15 of the picture, without the pointer.
bool writeColours(const std::string& path, const platform::Frame& frame, std::string& error);

}  // namespace tarvo::host
