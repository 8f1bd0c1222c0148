// The drawing time of one step of each screen saver animation (erase and
// draw what moves, no waiting), against the goal of a tenth of the
// animation's step interval; and a step with what the window does with it:
// scan-out of the changes and the window picture at scale 2 (SDL's dummy
// video driver, so no window system's own cost is in the figure).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "device/context.h"
#include "device/display.h"
#include "device/machine.h"
#include "host/picture.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "saver/animation.h"
#include "saver/saver.h"
#include "toolkit/context.h"
#include "toolkit/windows.h"
#include "utilities/context.h"
#include "utilities/makerpanel.h"

namespace {

using namespace tarvo;

// The animation of saverType `Type`, stepped on the emptied screen as the
// saver plays it.
template <int Type, bool Shown = false>
void BM_Step(benchmark::State& state) {
  static constexpr saver::Step (*kStart[5])() = {saver::startTeppich, saver::startKreise, saver::startSterne,
                                                 saver::startUhr, saver::startLogo};
  platform::MachineConfig config;
  platform::Machine machine(config, platform::Clock::makeVirtual(config.time));
  device::Device device(machine);
  device::DeviceScope deviceScope(device);
  toolkit::Toolkit toolkit;
  toolkit::ToolkitScope toolkitScope(toolkit);
  utilities::Utilities utilities;
  utilities::UtilitiesScope utilitiesScope(utilities);
  toolkit::installToolkitHooks();
  device::detectMachine();
  device::enterGraphicsMode();
  utilities::prepareMakerPanel();

  const saver::Step step = kStart[Type - 1]();
  if constexpr (Shown) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      state.SkipWithError(SDL_GetError());
      return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 960, 0);
    host::WindowPicture picture;
    platform::Scanout& scanout = machine.scanout();
    picture.show(window, scanout.frame().rgb.data());
    scanout.forgetChanges();
    for (auto _ : state) {
      step();
      picture.show(window, scanout.frame().rgb.data(), scanout.changes());
      scanout.forgetChanges();
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    for (auto _ : state) step();
  }
  const double interval = saver::kStepIntervals[Type - 1];
  state.counters["interval_us"] = interval;
  state.counters["goal_us"] = interval / 10;
}

BENCHMARK(BM_Step<1>)->Name("Teppich")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<2>)->Name("Kreise")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<3>)->Name("Sterne")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<4>)->Name("Uhr")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<5>)->Name("Logo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<1, true>)->Name("Teppich shown")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<2, true>)->Name("Kreise shown")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<3, true>)->Name("Sterne shown")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<4, true>)->Name("Uhr shown")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<5, true>)->Name("Logo shown")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
