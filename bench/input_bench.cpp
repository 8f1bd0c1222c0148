// The cost of the command input loop while nothing happens: each idle pass
// updates the clock, reads the motion counters, the keyboard and the mouse
// button, and, on a NetWare workstation, asks the shell for a broadcast. The
// loop only waits, so on the virtual clock a pass that finds nothing moves
// on to the next second: a key typed 1000 s after the call ends it after
// 1000 passes, and the figure is the cost of an idle second, the clock's
// new second and (every 60th) its hands included.
#include <benchmark/benchmark.h>

#include "device/device.h"
#include "device/display.h"
#include "device/netware.h"
#include "platform/keyboard.h"
#include "toolkit/clock.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace {

using namespace tarvo;

constexpr uint64_t kPasses = 1000;

platform::MachineConfig configWith(bool netware) {
  platform::MachineConfig config;
  if (netware) config.netware = platform::NetWareConfig{};
  return config;
}

struct Rig {
  explicit Rig(bool netware)
      : machine(configWith(netware), platform::Clock::makeVirtual(configWith(netware).time)), device(machine),
        deviceScope(device), toolkitScope(toolkit) {
    toolkit::installToolkitHooks();
    device::enterGraphicsMode();
    if (netware) device::detectNetWare();
    toolkit::showTime(580, 53, 0, 14);
    toolkit::showDate(580, 69, 0, 14);
    toolkit::showAnalogClock(580, 25, 15, 4, 14);
  }
  platform::Machine machine;
  device::Device device;
  device::DeviceScope deviceScope;
  toolkit::Toolkit toolkit;
  toolkit::ToolkitScope toolkitScope;
};

void idlePasses(benchmark::State& state, bool netware) {
  Rig rig(netware);
  for (auto _ : state) {
    rig.machine.scheduleTimer(rig.machine.now() + kPasses * 1'000'000,
                              [&rig] { rig.machine.keyboard().hostType('k'); });
    benchmark::DoNotOptimize(toolkit::readCommand());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kPasses));
  state.counters["time_per_pass"] =
      benchmark::Counter(double(state.iterations() * kPasses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void readCommandIdlePasses(benchmark::State& state) { idlePasses(state, false); }
BENCHMARK(readCommandIdlePasses)->Unit(benchmark::kMicrosecond);

void readCommandIdlePassesOnNetWare(benchmark::State& state) { idlePasses(state, true); }
BENCHMARK(readCommandIdlePassesOnNetWare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
