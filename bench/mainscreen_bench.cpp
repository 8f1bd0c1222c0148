// The main screen of the shell drawn whole, on a virtual clock: every shape
// and text of its drawing table, the clock, the function-key bar and the
// fades around them. Goal: under 1 ms a screen. The two largest parts are
// measured alone beside it: the fade-in and the full-screen window.
#include <benchmark/benchmark.h>

#include "device/display.h"
#include "device/palette.h"
#include "platform/machine.h"
#include "shell/mainscreen.h"
#include "shell/shellrun.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace {

using namespace tarvo;

struct Rig {
  Rig() : machine(platform::MachineConfig{}, platform::Clock::makeVirtual(platform::MachineConfig{}.time)), run(machine) {
    device::enterGraphicsMode();
  }
  platform::Machine machine;
  shell::ShellRun run;
};

void drawMainScreenWhole(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    // A clock that has drawn nothing yet, so the time, date and hands are
    // drawn every time as on the first screen.
    toolkit::tk().clock = toolkit::Clock{};
    shell::drawMainScreen();
  }
}
BENCHMARK(drawMainScreenWhole)->Unit(benchmark::kMicrosecond);

void partFadeIn(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    device::blackOut();
    device::fadeIn();
  }
}
BENCHMARK(partFadeIn)->Unit(benchmark::kMicrosecond);

void partFullScreenWindow(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) toolkit::openWindow(0, 0, 640, 480, 7, 1);
}
BENCHMARK(partFullScreenWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
