// Small value types shared by the units of the virtual PC.
#pragma once

#include <cstdint>

namespace tarvo::platform {

// A real-mode segment:offset address into the PC's 1 MB address space.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t linear() const { return (uint32_t(segment) << 4) + offset; }
  constexpr bool isNull() const { return segment == 0 && offset == 0; }
  friend constexpr bool operator==(const FarPtr&, const FarPtr&) = default;
};

class Machine;

// An interrupt vector. Real handlers are x86 code at segment:offset; ours are
// host functions, but the segment:offset pair is kept because callers look at it
// (an EMS check reads the segment of vector 67h).
struct InterruptVector {
  FarPtr address;
  void (*handler)(Machine&, void* context) = nullptr;
  void* context = nullptr;

  explicit operator bool() const { return handler != nullptr; }
  // Calls the handler as an interrupt would: flags pushed, far call.
  void operator()(Machine& machine) const {
    if (handler) handler(machine, context);
  }
  friend bool operator==(const InterruptVector& a, const InterruptVector& b) {
    return a.address == b.address && a.handler == b.handler && a.context == b.context;
  }
};

// Thrown by Machine::endProgram: unwinds the program to the host, which shuts
// the virtual PC down and exits with `code`.
struct ProgramExit {
  int code;
};

// How a program uses a poll for input that finds nothing. kPoll: it goes on
// with other work between polls (an animation step), and virtually the poll
// costs 1 ms. kWait: it only waits; between its polls nothing it looks at
// changes but host events, timers and the clocks' seconds, so the virtual
// clock moves straight to the next of those (while no mouse button is held,
// which the program sees at every pass). In real time both sleep until
// something can happen.
enum class IdleUse { kPoll, kWait };

}  // namespace tarvo::platform
