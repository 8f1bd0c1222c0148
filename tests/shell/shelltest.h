// A fresh virtual PC in a temporary working directory with a shell run
// current on it, and ways to look at the files, the screen and the exit.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/planes.h"
#include "common/tempdir.h"
#include "device/device.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scancodes.h"
#include "platform/types.h"
#include "platform/vga.h"
#include "platform/videobios.h"
#include "shell/shellrun.h"

namespace tarvo::shell::test {

namespace fs = std::filesystem;

using tarvo::test::TempDir;

// A file size limit stands in for a full disk: writes beyond it stop short.
struct FileSizeLimit {
  static void set(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved());
    struct rlimit limit = saved();
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  static void lift() {
    setrlimit(RLIMIT_FSIZE, &saved());
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  static struct rlimit& saved() {
    static struct rlimit limit {};
    return limit;
  }
};

// The machine and the shell run; usable on its own where one test needs
// several machine configurations.
class ShellMachine {
 public:
  explicit ShellMachine(const platform::MachineConfig& config = platform::MachineConfig{})
      : machine_(config, platform::Clock::makeVirtual(config.time)), run_(prepared(machine_, dir_)) {}

  platform::Machine& machine() { return machine_; }
  fs::path path(const std::string& name) const { return dir_.path() / name; }

  void writeHost(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // nullopt when the file does not exist.
  std::optional<std::string> readHost(const std::string& name) const {
    if (!fs::exists(path(name))) return std::nullopt;
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool readOnly(const std::string& name) const {
    struct stat st {};
    return stat(path(name).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }
  std::set<std::string> hostFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename().string());
    return names;
  }

  // A palette file of 767 six-bit levels, different for each seed.
  static std::string paletteBytes(uint8_t seed) {
    std::string bytes(767, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + seed) % 64);
    return bytes;
  }
  // The three system files, whole and writable.
  void writeSystemFiles() {
    writeHost("STANDARD.PAL", paletteBytes(1));
    writeHost("ANWENDER.PAL", paletteBytes(2));
    writeHost("TARVO.INI", std::string("\x0A\x05\x32\x32", 4));
  }

  // The code the program ended with, or nullopt when `program` returned.
  static std::optional<int> exitCodeOf(const std::function<void()>& program) {
    try {
      program();
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  // Runs `action` once the clock has moved on by `delay` microseconds.
  void at(uint64_t delay, std::function<void()> action) {
    machine_.scheduleTimer(machine_.now() + delay, std::move(action));
  }
  // A key pressed and released after `delay` microseconds.
  void pressAt(uint64_t delay, const char* keyName) {
    const platform::ScanKey key = *platform::scanKeyByName(keyName);
    at(delay, [this, key] {
      machine_.keyboard().hostKeyDown(key);
      machine_.keyboard().hostKeyUp(key);
    });
  }

  // The first 767 DAC levels (all but the blue of register 255) as a palette file holds them.
  std::string dacLevels() {
    std::string levels;
    for (unsigned i = 0; i < 256; ++i) {
      const platform::Dac::Entry& e = machine_.vga().dac().entry(uint8_t(i));
      levels += {char(e.red), char(e.green), char(e.blue)};
    }
    return levels.substr(0, 767);
  }
  bool inTextMode() {
    return machine_.videoBios().currentMode() == 3 &&
           machine_.vector(9).address == platform::Keyboard::kBiosHandler;
  }

  // Every visible pixel's colour index, row by row.
  std::vector<uint8_t> screenIndices() {
    std::vector<uint8_t> screen(640 * 480);
    for (uint16_t y = 0; y < 480; ++y)
      for (uint16_t x = 0; x < 640; ++x) screen[y * 640 + x] = pixel(x, y);
    return screen;
  }

  // The colour index of a visible pixel, from the four planes.
  uint8_t pixel(uint16_t x, uint16_t y) { return tarvo::test::colourIndexAt(machine_.vga().videoMemory(), x, y); }

 private:
  static platform::Machine& prepared(platform::Machine& machine, const TempDir& dir) {
    machine.dos().setWorkingDirectory(dir.path().string());
    return machine;
  }

  TempDir dir_;
  platform::Machine machine_;
  ShellRun run_;
};

class ShellTest : public ::testing::Test, public ShellMachine {};

}  // namespace tarvo::shell::test
