// The drawing time of one step of each screen saver animation (erase and
// draw what moves, no waiting), against the goal of a tenth of the
// animation's step interval; and a step with what the window does with it:
// scan-out of the changes and the window picture at scale 2 (SDL's dummy
// video driver, so no window system's own cost is in the figure), back to
// back and, as the saver runs, after a sleep of its interval, which leaves
// the processor's caches cold.
#include <SDL.h>
#include <time.h>
#include <unistd.h>
#include <benchmark/benchmark.h>

#include "device/device.h"
#include "device/display.h"
#include "device/machine.h"
#include "host/window/picture.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "saver/animation.h"
#include "saver/saver.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"
#include "utilities/makerpanel.h"
#include "utilities/utilities.h"

namespace {

using namespace tarvo;

// The animation of saverType `Type`, stepped on the emptied screen as the
// saver plays it.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

enum class Run { kDrawing, kShown, kShownAfterSleep };

template <int Type, Run How = Run::kDrawing>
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
  if constexpr (How != Run::kDrawing) {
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
    const auto interval = useconds_t(saver::kStepIntervals[Type - 1]);
    for (auto _ : state) {
      if constexpr (How == Run::kShownAfterSleep) usleep(interval);
      const double started = threadSeconds();
      step();
      picture.show(window, scanout.frame().rgb.data(), scanout.changes());
      scanout.forgetChanges();
      state.SetIterationTime(threadSeconds() - started);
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
BENCHMARK(BM_Step<1, Run::kShown>)->Name("Teppich shown")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<2, Run::kShown>)->Name("Kreise shown")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<3, Run::kShown>)->Name("Sterne shown")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<4, Run::kShown>)->Name("Uhr shown")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<5, Run::kShown>)->Name("Logo shown")->UseManualTime()->Unit(benchmark::kMicrosecond);
// About four seconds each: the sleeps are not counted, but they take their time.
BENCHMARK(BM_Step<1, Run::kShownAfterSleep>)->Name("Teppich shown after a sleep")->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<2, Run::kShownAfterSleep>)->Name("Kreise shown after a sleep")->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<3, Run::kShownAfterSleep>)->Name("Sterne shown after a sleep")->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<4, Run::kShownAfterSleep>)->Name("Uhr shown after a sleep")->UseManualTime()->Iterations(130)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<5, Run::kShownAfterSleep>)->Name("Logo shown after a sleep")->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
