// The shell in a real window: how soon F1 shows its first changed pixels, and
// how many frames a screen saver sends against its animation steps. Run it
// under a display, for example:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/present_bench --f1
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/present_bench --saver 4
// F1 is typed through the X server (xdotool), so the time from the key to the
// first frame sent includes the front end's wake-up; it is counted from the
// moment the PC's keyboard receives the key, so xdotool's own start-up is not.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/hostinput.h"
#include "host/window/window.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "shell/shellmain.h"

namespace {

namespace fs = std::filesystem;
using tarvo::platform::Machine;

// The saver's step intervals, microseconds.
constexpr uint64_t kStepUs[6] = {0, 19000, 19000, 11000, 30000, 20000};

// The PC's input, noting when a key reaches it.
class NotingInput final : public tarvo::host::HostInput {
 public:
  explicit NotingInput(Machine& m) : machine_(m), inner_(m) {}
  void keyDown(tarvo::platform::ScanKey key) override {
    if (key.code == kF1 && !key.extended && front) {
      keyAt = machine_.now();
      framesAtKey = front->framesPresented();
    }
    inner_.keyDown(key);
  }
  void keyUp(tarvo::platform::ScanKey key) override { inner_.keyUp(key); }
  void typeCharacter(uint8_t c) override { inner_.typeCharacter(c); }
  void placePointer(uint16_t x, uint16_t y) override { inner_.placePointer(x, y); }
  void buttons(uint16_t mask) override { inner_.buttons(mask); }
  void motion(int dx, int dy) override { inner_.motion(dx, dy); }
  void follow(int x, int y, int dx, int dy) override { inner_.follow(x, y, dx, dy); }
  void broadcast(const std::string& text) override { inner_.broadcast(text); }
  static constexpr uint8_t kF1 = 0x3B;
  tarvo::host::WindowFrontEnd* front = nullptr;
  uint64_t keyAt = tarvo::platform::HostLink::kNever;
  uint64_t framesAtKey = 0;

 private:
  Machine& machine_;
  tarvo::host::MachineInput inner_;
};

// The front end as the machine sees it, watching for frames.
class Watch final : public tarvo::platform::HostLink {
 public:
  Watch(tarvo::host::WindowFrontEnd& front, NotingInput& input) : front_(front), input_(input) {}
  void deliver(Machine& m) override {
    front_.deliver(m);
    look(m);
  }
  uint64_t nextEventTime(const Machine& m) override { return front_.nextEventTime(m); }
  void sleepUntil(Machine& m, uint64_t until) override {
    front_.sleepUntil(m, until);
    look(m);
  }
  void inputIdle(Machine& m) override { front_.inputIdle(m); }
  std::vector<double> latenciesMs;

 private:
  // Called when the front end returns: a new frame has then been sent.
  void look(Machine& m) {
    if (input_.keyAt != kNever && front_.framesPresented() != input_.framesAtKey) {
      latenciesMs.push_back(double(m.now() - input_.keyAt) / 1000.0);
      input_.keyAt = kNever;
    }
  }
  tarvo::host::WindowFrontEnd& front_;
  NotingInput& input_;
};

fs::path workingDirectory(int idleMinutes, int saver) {
  char name[] = "/tmp/tarvo-present-XXXXXX";
  if (!mkdtemp(name)) return {};
  const fs::path dir = name;
  for (const auto& f : fs::directory_iterator(fs::path(TARVO_DATA_DIR))) {
    fs::copy_file(f.path(), dir / f.path().filename());
    fs::permissions(dir / f.path().filename(), fs::perms::owner_read | fs::perms::owner_write);
  }
  std::ofstream(dir / "TARVO.INI", std::ios::binary)
      << char(idleMinutes) << char(saver) << char(8) << char(16);
  return dir;
}

void xdotool(const char* keys) {
  const std::string command = std::string("xdotool search --name Tarvo windowfocus --sync key ") + keys +
                              " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "present_bench: xdotool failed\n");
}

}  // namespace

int main(int argc, char** argv) {
  int saver = 0;
  bool f1 = false;
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--f1")) f1 = true;
    else if (!std::strcmp(argv[i], "--saver") && i + 1 < argc) saver = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: present_bench --f1 | --saver 1..5 [--seconds N]\n");
      return 2;
    }
  }
  if ((saver < 1 || saver > 5) && !f1) {
    std::fprintf(stderr, "usage: present_bench --f1 | --saver 1..5 [--seconds N]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "present_bench: no DISPLAY; run it under xvfb-run\n");
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path dir = workingDirectory(f1 ? 10 : 1, f1 ? 1 : saver);
  Machine m(tarvo::platform::MachineConfig{}, tarvo::platform::Clock::makeReal());
  m.dos().setWorkingDirectory(dir.string());
  NotingInput input(m);
  std::string error;
  auto front = tarvo::host::WindowFrontEnd::open(m, {}, error, nullptr, nullptr, &input);
  if (!front) {
    std::fprintf(stderr, "present_bench: %s\n", error.c_str());
    return 2;
  }
  input.front = front.get();
  Watch watch(*front, input);
  m.setHostLink(&watch);

  // The keys come from another thread through the X server, as a user's do.
  std::atomic<uint64_t> framesAtStart{0}, framesAtEnd{0};
  std::atomic<int64_t> measuredUs{0};
  std::thread keys([&] {
    if (f1) {
      sleep(3);
      for (int i = 0; i < 10; ++i) {
        xdotool("F1");
        usleep(800'000);
        xdotool("Return");
        usleep(800'000);
      }
    } else {
      sleep(63);  // the saver starts after a minute without input
      const uint64_t t0 = m.now();
      framesAtStart = front->framesPresented();
      usleep(useconds_t(seconds * 1e6));
      framesAtEnd = front->framesPresented();
      measuredUs = int64_t(m.now() - t0);
    }
    xdotool("F10");
    usleep(300'000);
    xdotool("F10");  // the first ended the saver
  });
  int status = 0;
  try {
    status = tarvo::shell::shellMain(m);
  } catch (const tarvo::platform::ProgramExit& e) {
    status = e.code;
  }
  keys.join();
  m.setHostLink(nullptr);
  fs::remove_all(dir);
  if (f1) {
    auto& l = watch.latenciesMs;
    std::sort(l.begin(), l.end());
    std::printf("F1 to its first frame sent, %zu times (ms):", l.size());
    for (double v : l) std::printf(" %.2f", v);
    if (!l.empty()) std::printf("; median %.2f, worst %.2f (goal <= 3)\n", l[l.size() / 2], l.back());
    else std::printf(" none\n");
  } else {
    const double s = double(measuredUs.load()) / 1e6;
    const double frames = double(framesAtEnd - framesAtStart) / s;
    const double steps = 1e6 / double(kStepUs[saver]);
    std::printf("saver %d: %.1f frames a second, %.1f steps a second (%.2f frames a step)\n", saver,
                frames, steps, frames / steps);
  }
  return status == 1 ? 0 : 1;
}
