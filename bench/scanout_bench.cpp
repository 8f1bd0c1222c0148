// Scan-out of a changed frame: one byte of video memory changes and only its
// pixels are converted again; and a change scan-out cannot narrow down, after
// which the whole 640 x 480 picture is built again.
#include <benchmark/benchmark.h>

#include "platform/machine.h"
#include "platform/scanout.h"
#include "platform/videobios.h"

using namespace tarvo::platform;

namespace {

void changedGraphicsFrame(benchmark::State& state) {
  Machine m(MachineConfig{}, Clock::makeVirtual({}));
  m.videoBios().setMode(0x12);
  m.outWord(0x3CE, 0x0205);  // write mode 2
  // 38400 bytes are 480 rows of 80. A row adds 80 * 7 = 560, a multiple of 16, so without i / 80
  // the four colour bits would repeat in every row.
  for (uint32_t i = 0; i < 38400; ++i) m.memory().write8(0xA0000 + i, uint8_t(i * 7 + i / 80));
  uint8_t colour = 0;
  for (auto _ : state) {
    // Offset 12345 is row 154, byte 25, so pixels 200 to 207 change; the increment gives a new
    // colour each pass.
    m.memory().write8(0xA0000 + 12345, ++colour);
    benchmark::DoNotOptimize(m.scanout().frame().rgb.data());
  }
}
BENCHMARK(changedGraphicsFrame)->Unit(benchmark::kMicrosecond);

void changedTextFrame(benchmark::State& state) {
  MachineConfig config;
  config.textScreen.assign(2000, 0);
  for (size_t i = 0; i < 2000; ++i) config.textScreen[i] = uint8_t(i);
  Machine m(config, Clock::makeVirtual({}));
  uint8_t c = 0;
  for (auto _ : state) {
    // The first cell's character byte, different on each pass; its attribute at 0xB8001 stays.
    m.memory().write8(0xB8000, ++c);
    benchmark::DoNotOptimize(m.scanout().frame().rgb.data());
  }
}
BENCHMARK(changedTextFrame)->Unit(benchmark::kMicrosecond);

// Video memory gets the same pattern as in changedGraphicsFrame but is not written in the loop, so
// the two figures can be compared.
void wholeGraphicsFrame(benchmark::State& state) {
  Machine m(MachineConfig{}, Clock::makeVirtual({}));
  m.videoBios().setMode(0x12);
  m.outWord(0x3CE, 0x0205);
  for (uint32_t i = 0; i < 38400; ++i) m.memory().write8(0xA0000 + i, uint8_t(i * 7 + i / 80));
  for (auto _ : state) {
    m.notePictureChange();
    benchmark::DoNotOptimize(m.scanout().frame().rgb.data());
  }
}
BENCHMARK(wholeGraphicsFrame)->Unit(benchmark::kMicrosecond);

void wholeTextFrame(benchmark::State& state) {
  MachineConfig config;
  config.textScreen.assign(2000, 0);
  for (size_t i = 0; i < 2000; ++i) config.textScreen[i] = uint8_t(i);
  Machine m(config, Clock::makeVirtual({}));
  for (auto _ : state) {
    // No cell changes here; the notice alone is what calls for the rebuilding.
    m.notePictureChange();
    benchmark::DoNotOptimize(m.scanout().frame().rgb.data());
  }
}
BENCHMARK(wholeTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
