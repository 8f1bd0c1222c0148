// Drawing speed on the virtual PC: the adapter's register and memory paths
// under the primitives the screens use most.
#include <benchmark/benchmark.h>

#include "device/device.h"
#include "device/draw.h"
#include "device/text.h"
#include "platform/videobios.h"

namespace {

using namespace tarvo;

// The members are declared in the order they depend on each other: the device is built on the
// machine and the scope on the device, and destruction runs the other way round.
struct Rig {
  Rig() : machine(platform::MachineConfig{}, platform::Clock::makeVirtual(platform::MachineConfig{}.time)),
          device(machine), scope(device) {
    machine.videoBios().setMode(0x12);
    // Each word carries a register index in its low byte and the value in its high byte: Mode = 0
    // selects write mode 0, Enable Set/Reset = FF takes the colour from the Set/Reset register,
    // and Map Mask = 0F opens all four planes.
    machine.outWord(0x3CE, 0x0005);
    machine.outWord(0x3CE, 0xFF01);
    machine.outWord(0x3C4, 0x0F02);
  }
  platform::Machine machine;
  device::Device device;
  device::DeviceScope scope;
};

void fillBoxRawFullScreen(benchmark::State& state) {
  Rig rig;
  uint16_t colour = 0;
  // The corners are inclusive, so 0..639 by 0..479 makes the 640 * 480 pixels counted below.
  for (auto _ : state) device::fillBoxRaw(0, 0, 639, 479, colour++ & 15);
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(fillBoxRawFullScreen)->Unit(benchmark::kMicrosecond);

void drawText1000Lines(benchmark::State& state) {
  Rig rig;
  device::setFont(1, 0);
  device::setTextAlign(0, 2);
  device::setTextColour(15);
  const char line[] = "Tarvo zeichnet vierzig Zeichen je Zeile.";
  static_assert(sizeof line == 41);
  for (auto _ : state)
    for (uint16_t i = 0; i < 1000; ++i) device::drawText(uint16_t(1 + i % 300), uint16_t(1 + i % 460), line);
  state.SetItemsProcessed(state.iterations() * 1000 * 40);
}
BENCHMARK(drawText1000Lines)->Unit(benchmark::kMillisecond);

void drawLineRaw1000Diagonals(benchmark::State& state) {
  Rig rig;
  for (auto _ : state)
    for (uint16_t i = 0; i < 1000; ++i) {
      // x stays in 0..159, so the far end is at most 159 + 479 = 638, still on the screen; each
      // line is an exact diagonal of 480 pixels.
      const uint16_t x = uint16_t(i % 160);
      device::drawLineRaw(x, 0, uint16_t(x + 479), 479, i & 15);
    }
  state.SetItemsProcessed(state.iterations() * 1000 * 480);
}
BENCHMARK(drawLineRaw1000Diagonals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
