// The work of one fadeIn: 32 steps of raising 768 values and sending them
// through the DAC ports. The machine runs on a virtual clock, so each
// step's wait for the retrace is a jump of the clock, not 1/60 s of real
// time: what is timed is the work between the waits.
#include <benchmark/benchmark.h>

#include "device/device.h"
#include "device/display.h"
#include "device/palette.h"
#include "platform/machine.h"

namespace {

using namespace tarvo;

void BM_FadeIn(benchmark::State& state) {
  platform::MachineConfig config;
  platform::Machine machine(config, platform::Clock::makeVirtual(config.time));
  device::Device device(machine);
  device::DeviceScope scope(device);
  device::enterGraphicsMode();
  for (size_t i = 0; i < device.palette.paletteBuffer.size(); ++i) device.palette.paletteBuffer[i] = uint8_t(i % 64);
  for (auto _ : state) device::fadeIn();
  state.SetItemsProcessed(int64_t(state.iterations()) * 32);  // steps
}
BENCHMARK(BM_FadeIn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
