// The VGA adapter at register level: sequencer, graphics controller, CRTC,
// DAC, attribute controller, the planes with their latches and input status
// 1. The program reaches it through the machine's ports and the 0xA000
// window; the video BIOS and scan-out use the units directly.
#pragma once

#include <cstdint>

#include "platform/attributecontroller.h"
#include "platform/crtc.h"
#include "platform/dac.h"
#include "platform/graphicscontroller.h"
#include "platform/sequencer.h"
#include "platform/videomemory.h"

namespace tarvo::platform {

class Machine;

class Vga {
 public:
  // The vertical retrace follows a 60 Hz clock on the machine's time: frame k
  // starts at floor(k * 1 000 000 / 60) us and its retrace lasts the first
  // kRetraceMicroseconds of it (two lines of the 31.5 kHz scan, rounded).
  static constexpr uint64_t kRetraceMicroseconds = 64;
  static uint64_t frameStart(uint64_t frame) { return frame * 1'000'000 / 60; }

  explicit Vga(Machine& machine) : machine_(machine) {}

  // Ports 0x3C0..0x3CF, 0x3D4, 0x3D5, 0x3DA. A read of 0x3DA that would see
  // the same retrace state as the read before waits for the signal's next
  // edge first, so a wait for the retrace sleeps rather than spins.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // Processor access to the 0xA000 window (offset into each plane).
  uint8_t readMemory(uint16_t offset);
  void writeMemory(uint16_t offset, uint8_t value);
  // A byte of the text area at 0xB800 changed (`offset` from its start).
  void noteTextMemoryChange(uint32_t offset);
  // The rows of text page 0 (bit r for row r) changed since the last
  // forgetTextRowsWritten(), for scan-out.
  uint32_t textRowsWritten() const { return textRowsWritten_; }
  void forgetTextRowsWritten() { textRowsWritten_ = 0; }

  Sequencer& sequencer() { return sequencer_; }
  GraphicsController& graphicsController() { return graphics_; }
  Crtc& crtc() { return crtc_; }
  Dac& dac() { return dac_; }
  AttributeController& attributeController() { return attribute_; }
  VideoMemory& videoMemory() { return memory_; }
  const Sequencer& sequencer() const { return sequencer_; }
  const GraphicsController& graphicsController() const { return graphics_; }
  const Crtc& crtc() const { return crtc_; }
  const Dac& dac() const { return dac_; }
  const AttributeController& attributeController() const { return attribute_; }
  const VideoMemory& videoMemory() const { return memory_; }

  uint8_t miscellaneousOutput() const { return miscOutput_; }
  void setMiscellaneousOutput(uint8_t value) { miscOutput_ = value; }

 private:
  uint8_t readInputStatus1();

  Machine& machine_;
  Sequencer sequencer_;
  GraphicsController graphics_;
  Crtc crtc_;
  Dac dac_;
  AttributeController attribute_;
  VideoMemory memory_;
  uint8_t miscOutput_ = 0x67;
  bool lastStatusValid_ = false;  // the retrace state the last 0x3DA read gave
  bool lastRetrace_ = false;
  uint8_t featureControl_ = 0;
  uint32_t textRowsWritten_ = 0;
};

}  // namespace tarvo::platform
