// A fresh virtual PC as the shell leaves it before the saver starts: graphics
// mode, the machine detected, the maker panel in the hidden surface, a
// picture in all 16 colours and the pointer shown. Every context is current
// for the rig's lifetime, so a test may build one rig after another.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/planes.h"
#include "device/device.h"
#include "device/display.h"
#include "device/draw.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "platform/dac.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "saver/saver.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"
#include "utilities/makerpanel.h"
#include "utilities/utilities.h"

namespace tarvo::saver {

constexpr uint64_t kMillisecond = 1'000;
constexpr uint64_t kSecond = 1'000'000;
constexpr platform::ScanKey kKeyA{0x1E};

// Colour indices of the visible screen, row by row.
struct Picture {
  std::array<uint8_t, 640 * 480> index{};
  uint8_t at(int x, int y) const { return index[size_t(y) * 640 + size_t(x)]; }
};

inline platform::MachineConfig withXmsKb(uint32_t kb) {
  platform::MachineConfig config;
  config.xmsKb = kb;
  return config;
}

class SaverRig {
 public:
  explicit SaverRig(const platform::MachineConfig& config = {}, uint16_t saverType = 3)
      : machine_(config, platform::Clock::makeVirtual(config.time)) {
    utilities_.settings.saverType = saverType;
    toolkit::installToolkitHooks();
    device::detectMachine();
    device::enterGraphicsMode();
    utilities::prepareMakerPanel();
    drawPicture();
    device::showPointer();
  }

  platform::Machine& pc() { return machine_; }

  Picture picture() {
    Picture p;
    const platform::VideoMemory& memory = machine_.vga().videoMemory();
    for (uint32_t offset = 0; offset < 38400; ++offset)
      for (unsigned bit = 0; bit < 8; ++bit) p.index[offset * 8 + bit] = memory.colourIndex(uint16_t(offset), bit);
    return p;
  }
  uint8_t colourAt(uint16_t x, uint16_t y) { return tarvo::test::colourIndexAt(machine_.vga().videoMemory(), x, y); }
  // The hidden surface, every plane, byte by byte.
  std::vector<uint32_t> hiddenSurface() {
    std::vector<uint32_t> bytes;
    for (uint32_t offset = device::DisplayState::hiddenOffset; offset < 0x10000; ++offset)
      bytes.push_back(machine_.vga().videoMemory().planes(uint16_t(offset)));
    return bytes;
  }
  std::array<uint8_t, 768> dac() {
    std::array<uint8_t, 768> values{};
    for (unsigned i = 0; i < 256; ++i) {
      const platform::Dac::Entry& e = machine_.vga().dac().entry(uint8_t(i));
      values[3 * i] = e.red, values[3 * i + 1] = e.green, values[3 * i + 2] = e.blue;
    }
    return values;
  }
  // The picture is parked in XMS: the animation has the screen.
  bool parked() { return machine_.xms().handlesInUse() == 4; }
  bool pointerVisible() { return machine_.mouse().pointerImage().visible; }

  // `what` at `delay` after now.
  void later(uint64_t delay, std::function<void()> what) {
    machine_.scheduleTimer(machine_.now() + delay, std::move(what));
  }
  // `what` every `period` from `first` after now, while the saver runs.
  void every(uint64_t first, uint64_t period, std::function<void()> what) {
    periodic_ = [this, period, what] {
      if (!running_) return;
      what();
      machine_.scheduleTimer(machine_.now() + period, periodic_);
    };
    later(first, periodic_);
  }
  // `what` between two steps, right after the next one: once the picture
  // has changed (polled every 250 us) and half a millisecond more, in which
  // a step that reads the clock while it draws has finished.
  void afterNextStep(std::function<void()> what) {
    const uint64_t generation = machine_.pictureGeneration();
    probe_ = [this, generation, what] {
      if (machine_.pictureGeneration() != generation) return later(500, what);
      later(250, probe_);
    };
    later(250, probe_);
  }
  void tap(platform::ScanKey key) {
    machine_.keyboard().hostKeyDown(key);
    machine_.keyboard().hostKeyUp(key);
  }

  // Runs the saver with the key A pressed at `keyAt` after now; returns how
  // long the saver ran.
  uint64_t runSaver(uint64_t keyAt) {
    later(keyAt, [this] { tap(kKeyA); });
    const uint64_t start = machine_.now();
    running_ = true;
    runScreenSaver();
    running_ = false;
    return machine_.now() - start;
  }

  toolkit::WindowStack& stack() { return toolkit_.windows; }

 private:
  // Stripes of all 16 colours with lines and circles across them, so that
  // every plane holds both bits in every row.
  void drawPicture() {
    for (uint16_t c = 0; c < 16; ++c) device::fillBoxRaw(uint16_t(c * 40), 0, uint16_t(c * 40 + 39), 479, c);
    for (uint16_t i = 0; i < 16; ++i) {
      device::drawLineRaw(0, uint16_t(i * 30), 639, uint16_t(479 - i * 30), uint16_t(15 - i));
      device::drawCircleRaw(uint16_t(60 + i * 35), uint16_t(100 + i * 17), uint16_t(10 + i * 2), uint16_t(i ^ 5));
    }
  }

  platform::Machine machine_;
  device::Device device_{machine_};
  device::DeviceScope deviceScope_{device_};
  toolkit::Toolkit toolkit_;
  toolkit::ToolkitScope toolkitScope_{toolkit_};
  utilities::Utilities utilities_;
  utilities::UtilitiesScope utilitiesScope_{utilities_};
  std::function<void()> periodic_, probe_;
  bool running_ = false;
};

}  // namespace tarvo::saver
