#include "platform/ems.h"

#include "platform/machine.h"

namespace tarvo::platform {

Ems::Ems(Machine& machine) : machine_(machine), installed_(machine.config().ems) {
  if (!installed_) return;
  // Device header: next driver (none), character device, then the name.
  static constexpr uint8_t kHeader[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x00, 0x00, 0x00,
                                          0x00, 'E',  'M',  'M',  'X',  'X',  'X',  'X',  '0'};
  machine_.memory().writeRom(uint32_t(kDriverSegment) << 4, kHeader, sizeof kHeader);
  machine_.setVector(0x67, InterruptVector{FarPtr{kDriverSegment, kEntryOffset},
                                           &Ems::interruptEntry, this});
}

// An int 67h issued through the vector: the functions themselves are the
// typed methods, so entering the driver only delivers what is due.
void Ems::interruptEntry(Machine& machine, void*) { machine.service(); }

uint8_t Ems::getStatus() {
  machine_.service();
  return installed_ ? kStatusOk : kNoDriver;
}

}  // namespace tarvo::platform
