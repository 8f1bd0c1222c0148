// The drawing time of one step of each screen saver animation (erase and
// draw what moves, no waiting), against the goal of a tenth of the
// animation's step interval.
#include <benchmark/benchmark.h>

#include "device/context.h"
#include "device/display.h"
#include "device/machine.h"
#include "platform/machine.h"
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
template <int Type>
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
  for (auto _ : state) step();
  const double interval = saver::kStepIntervals[Type - 1];
  state.counters["interval_us"] = interval;
  state.counters["goal_us"] = interval / 10;
}

BENCHMARK(BM_Step<1>)->Name("Teppich")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<2>)->Name("Kreise")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<3>)->Name("Sterne")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<4>)->Name("Uhr")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<5>)->Name("Logo")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
