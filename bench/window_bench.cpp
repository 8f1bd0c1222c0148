// Measures what an idle window costs: processor time over a stretch of idle
// polling, peak resident memory, and the time from process start to the
// first presented frame. Run it under a display, for example:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/window_bench
// Each run is a fresh process (the program re-executes itself), so start-up
// and memory are measured as a user would meet them. Without -noreset Xvfb
// starts itself afresh whenever its last client leaves, and the next run's
// start-up then waits for that, which no desktop does.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "host/window/window.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/videobios.h"

namespace {

using tarvo::platform::Machine;

constexpr double kCpuGoalPercent = 0.5;
constexpr long kMemoryGoalKb = 24 * 1024;
constexpr double kFirstFrameGoalMs = 50;

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t cpuUs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1'000'000 + u.ru_utime.tv_usec +
         u.ru_stime.tv_usec;
}

long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// What a menu does once its screen stands: draw once (through the adapter's
// ports and memory, as the device layer does), then poll the keyboard until a
// key comes; the clock display changes the picture once a second.
void drawSomething(Machine& m) {
  m.videoBios().setMode(0x12);
  m.out(0x3CE, 0x01);  // graphics controller: no set/reset, the byte written is drawn
  m.out(0x3CF, 0x00);
  m.out(0x3C4, 0x02);  // sequencer: Map Mask
  m.out(0x3C5, 0x0F);
  for (uint32_t row = 100; row < 380; ++row)
    for (uint32_t col = 10; col < 70; ++col) m.memory().write8(0xA0000 + row * 80 + col, 0xFF);
  m.out(0x3C5, 0x01);
  for (uint32_t col = 0; col < 80; ++col) m.memory().write8(0xA0000 + 20 * 80 + col, 0xAA);
}

int child(double idleSeconds) {
  Machine m(tarvo::platform::MachineConfig{}, tarvo::platform::Clock::makeReal());
  const int64_t clockStartNs = monotonicNs();  // the machine's time 0, within microseconds
  std::string error;
  auto front = tarvo::host::WindowFrontEnd::open(m, {}, error);
  if (!front) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    return 2;
  }
  m.setHostLink(front.get());
  drawSomething(m);
  // Let start-up settle for a second, then measure the idle stretch.
  const uint64_t settle = 1'000'000, end = settle + uint64_t(idleSeconds * 1e6);
  int64_t cpuStart = 0;
  uint64_t wallStart = 0, nextSecond = 1'000'000;
  bool measuring = false;
  while (m.now() < end) {
    uint16_t key = 0;
    if (m.keyboard().keystrokeAvailable(key)) m.keyboard().readKeystroke();
    if (!measuring && m.now() >= settle) {
      measuring = true;
      cpuStart = cpuUs();
      wallStart = m.now();
    }
    if (m.now() >= nextSecond) {  // a clock's second hand
      m.out(0x3C5, uint8_t(1 << (nextSecond / 1'000'000 % 4)));
      m.memory().write8(0xA0000 + 40 * 80 + 40, uint8_t(nextSecond / 1'000'000));
      nextSecond += 1'000'000;
    }
  }
  const double cpuPercent = 100.0 * double(cpuUs() - cpuStart) / double(m.now() - wallStart);
  const int64_t firstFrameNs = clockStartNs + int64_t(front->firstPresentAt()) * 1000;
  m.setHostLink(nullptr);
  std::printf("%lld %.4f %ld %llu\n", (long long)firstFrameNs, cpuPercent, peakResidentKb(),
              (unsigned long long)front->framesPresented());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--child") && i + 1 < argc) return child(std::atof(argv[i + 1]));
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: window_bench [--seconds N] [--runs N]\n");
      return 2;
    }
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "window_bench: no DISPLAY; run it under xvfb-run\n");
    return 2;
  }
  std::printf("idle window, %d runs of %.0f s\n", runs, seconds);
  std::printf("%4s %14s %10s %12s %8s\n", "run", "first frame ms", "cpu %", "peak RSS MB", "frames");
  double worstFirst = 0, worstCpu = 0;
  long worstKb = 0;
  for (int r = 0; r < runs; ++r) {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const std::string secondsText = std::to_string(seconds);
    const int64_t startNs = monotonicNs();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      execl("/proc/self/exe", argv[0], "--child", secondsText.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buffer[256] = {};
    ssize_t got = 0, n;
    while ((n = read(fds[0], buffer + got, sizeof buffer - 1 - size_t(got))) > 0) got += n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long firstNs = 0;
    double cpu = 0;
    long kb = 0;
    unsigned long long frames = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(buffer, "%lld %lf %ld %llu", &firstNs, &cpu, &kb, &frames) != 4) {
      std::fprintf(stderr, "window_bench: run %d failed\n", r + 1);
      return 1;
    }
    const double firstMs = double(firstNs - startNs) / 1e6;
    std::printf("%4d %14.1f %10.3f %12.1f %8llu\n", r + 1, firstMs, cpu, kb / 1024.0, frames);
    worstFirst = std::max(worstFirst, firstMs);
    worstCpu = std::max(worstCpu, cpu);
    worstKb = std::max(worstKb, kb);
  }
  std::printf("worst: first frame %.1f ms (goal <= %.0f), cpu %.3f %% (goal <= %.1f), "
              "peak RSS %.1f MB (goal <= %ld)\n",
              worstFirst, kFirstFrameGoalMs, worstCpu, kCpuGoalPercent, worstKb / 1024.0,
              kMemoryGoalKb / 1024);
  return 0;
}
