// An EMS driver, present or not. Only detection is modelled: the int 67h
// vector (a program reads its segment) and the status function.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tarvo::platform {

class Machine;

class Ems {
 public:
  // Where the driver sits: a character-device header whose name
  // "EMMXXXX0" is at offset 0x0A of the vector's segment, as on a real PC.
  static constexpr uint16_t kDriverSegment = 0xC800;
  static constexpr uint16_t kEntryOffset = 0x0040;
  static constexpr uint8_t kStatusOk = 0x00;
  static constexpr uint8_t kNoDriver = 0x80;  // what a stray int 67h reports here

  // With config.ems the vector 67h is set to the driver; without, it stays null.
  explicit Ems(Machine& machine);

  // int 67h AH=40h: AH = 0 when the driver works; 0x80 without a driver
  // (the device layer asks only after it found the vector's segment non-zero).
  uint8_t getStatus();

  bool installed() const { return installed_; }

 private:
  static void interruptEntry(Machine& machine, void* context);

  Machine& machine_;
  bool installed_;
};

}  // namespace tarvo::platform
