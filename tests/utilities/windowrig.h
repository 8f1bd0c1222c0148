// A utility window driven as a user drives it: keys and clicks through the
// machine's host input on the virtual clock, with its files in a fresh
// working directory and the saver either logged or the real one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/tempdir.h"
#include "toolkit/toolkittest.h"
#include "device/draw.h"
#include "device/keyboard.h"
#include "device/text.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/mousedriver.h"
#include "platform/types.h"
#include "platform/vga.h"
#include "saver/saver.h"
#include "toolkit/input.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "utilities/utilities.h"

namespace tarvo::utilities {

class WindowRig : public toolkit::ToolkitTest {
 public:
  using Input = std::function<void(WindowRig&)>;
  using ToolkitTest::colourAt;
  using ToolkitTest::machine_;
  using ToolkitTest::screen;
  using ToolkitTest::toolkit_;
  static constexpr platform::ScanKey kEsc{0x01}, kEnter{0x1C}, kTab{0x0F}, kF9{0x43};
  static constexpr uint64_t kMs = 1'000, kSecond = 1'000'000;
  // Time between scripted inputs: longer than a button's press animation.
  static constexpr uint64_t kStep = 300 * kMs;

  WindowRig() {
    current = this;
    machine_.dos().setWorkingDirectory(dir_.string());
    toolkit_.utilities = &services_;
  }
  ~WindowRig() override { current = nullptr; }

  // The saver as the shell connects it: counted, and run for real when
  // `realSaver_` is set (the test then ends it with a key).
  struct Services final : toolkit::UtilityServices {
    uint16_t idleMinutes() override { return current->utilities_.settings.idleMinutes; }
    void runScreenSaver() override { current->saverRan(); }
  };
  virtual void saverRan() {
    ++saverRuns_;
    if (realSaver_) saver::runScreenSaver();
  }

  // A file as the shell leaves it between accesses: read-only.
  void writeFile(const std::string& name, const std::string& bytes) {
    namespace fs = std::filesystem;
    const fs::path file = dir_ / name;
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  std::string file(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool readOnly(const std::string& name) const {
    struct stat st {};
    return stat((dir_ / name).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }
  // A write that cannot succeed whoever runs the test: the name is a directory.
  void makeUnwritable(const std::string& name) {
    std::filesystem::remove(dir_ / name);
    std::filesystem::create_directory(dir_ / name);
  }

  void later(uint64_t microseconds, std::function<void()> what) {
    machine_.scheduleTimer(machine_.now() + microseconds, std::move(what));
  }
  void tap(platform::ScanKey key) {
    machine_.keyboard().hostKeyDown(key);
    machine_.keyboard().hostKeyUp(key);
  }
  void type(uint8_t character) { machine_.keyboard().hostType(character); }
  void click(uint16_t x, uint16_t y) {
    machine_.mouse().hostPlacePointer(x, y);
    machine_.mouse().hostButtons(1);
    later(40 * kMs, [this] { machine_.mouse().hostButtons(0); });
  }
  // The middle of the top level's zone with this key.
  void clickZone(uint8_t key) {
    const toolkit::ZoneTable& zones = toolkit_.zones;
    for (uint16_t i = zones.zoneTop; i > 0 && zones.slots[i].left != 0; --i) {
      const toolkit::HotZone& z = zones.slots[i];
      if (z.key == key) return click(uint16_t((z.left + z.right) / 2), uint16_t((z.top + z.bottom) / 2));
    }
    ADD_FAILURE() << "no zone with key " << int(key);
  }
  // How far the pointer goes for 40 mickeys to the right from the left
  // edge (of the dialog while one is open): 8 pixels per ratio mickeys, give or take the pixel the driver's
  // remainder makes.
  uint16_t pointerTravel() {
    platform::MouseDriver& mouse = machine_.mouse();
    uint16_t buttons = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The first pass takes up what an earlier ratio left over.
    for (int pass = 0; pass < 2; ++pass) {
      mouse.hostPlacePointer(0, 300);
      mouse.positionAndButtons(buttons, x0, y0);
      mouse.hostMotion(40, 0);
      mouse.positionAndButtons(buttons, x1, y1);
    }
    return uint16_t(x1 - x0);
  }
  static uint16_t travelAt(uint16_t ratio) { return uint16_t(40 * 8 / ratio); }
  platform::Dac::Entry dac(uint8_t index) { return machine_.vga().dac().entry(index); }

  // Runs `window` with the inputs one step apart, the first one step in. A
  // window still open five minutes after the last input is ended by ending
  // the program, so that a fault fails the test instead of hanging it.
  void runWith(const std::function<void()>& window, std::vector<Input> inputs) {
    for (size_t i = 0; i < inputs.size(); ++i)
      later((i + 1) * kStep, [this, input = inputs[i]] { input(*this); });
    const uint64_t deadline = machine_.now() + inputs.size() * kStep + 300 * kSecond;
    auto ended = std::make_shared<bool>(false);
    machine_.scheduleTimer(deadline, [this, ended] {
      if (!*ended) machine_.endProgram(99);
    });
    try {
      window();
    } catch (const platform::ProgramExit&) {
      ADD_FAILURE() << "the window did not close";
    }
    *ended = true;
  }

  // Opened over another dialog, a window draws nothing and takes no time.
  void expectNothingOverADialog(const std::function<void()>& open) {
    toolkit::openDialog(200, 200, 400, 300, 3, 1);
    const std::vector<uint8_t> before = screen();
    const uint64_t time = machine_.now();
    open();
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(machine_.now(), time);
  }

  std::vector<uint8_t> area(toolkit::Rect r) {
    std::vector<uint8_t> indices;
    for (uint16_t y = r.top; y <= r.bottom; ++y)
      for (uint16_t x = r.left; x <= r.right; ++x) indices.push_back(colourAt(x, y));
    return indices;
  }
  // Which pixels of an area are black: the ink of text and outlines.
  std::vector<bool> inkOf(toolkit::Rect r) {
    std::vector<bool> ink;
    for (uint8_t colour : area(r)) ink.push_back(colour == 0);
    return ink;
  }
  // The ink that texts in font 1 leave inside `box`, drawn with these
  // alignments on a cleared copy of the box in the screen's far corner.
  struct Text {
    uint16_t x, y;
    std::string text;
  };
  std::vector<bool> inkOfTexts(toolkit::Rect box, const std::vector<Text>& texts, uint16_t hAlign, uint16_t vAlign) {
    const uint16_t dx = uint16_t(639 - box.right), dy = uint16_t(479 - box.bottom);
    const toolkit::Rect moved{uint16_t(box.left + dx), uint16_t(box.top + dy), 639, 479};
    device::fillBoxRaw(moved.left, moved.top, moved.right, moved.bottom, 15);
    const device::DrawState state = device_.draw;
    device::setFont(1, 0);
    device::setTextColour(0);
    device::setTextAlign(hAlign, vAlign);
    for (const Text& t : texts) device::drawText(uint16_t(t.x + dx), uint16_t(t.y + dy), t.text.c_str());
    device::setFont(state.font, state.sizeMode);
    device_.draw = state;
    return inkOf(moved);
  }

  static Input key(uint8_t c) { return [c](WindowRig& t) { t.type(c); }; }
  static Input press(platform::ScanKey k) { return [k](WindowRig& t) { t.tap(k); }; }
  static Input at(uint16_t x, uint16_t y) { return [x, y](WindowRig& t) { t.click(x, y); }; }
  static Input zone(uint8_t k) { return [k](WindowRig& t) { t.clickZone(k); }; }
  static Input look(std::function<void(WindowRig&)> f) { return f; }

  static inline thread_local WindowRig* current = nullptr;
  Utilities utilities_;
  UtilitiesScope utilitiesScope_{utilities_};
  Services services_;
  tarvo::test::TempDir temp_{"tarvo-window"};
  const std::filesystem::path& dir_ = temp_.path();
  int saverRuns_ = 0;
  bool realSaver_ = false;
};

}  // namespace tarvo::utilities
