#include "platform/vga.h"

#include "platform/machine.h"

namespace tarvo::platform {

uint8_t Vga::in(uint16_t port) {
  switch (port) {
    case 0x3C0: return attribute_.index();
    case 0x3C1: return attribute_.readData();
    case 0x3C2: return 0x00;  // input status 0
    case 0x3C4: return sequencer_.index();
    case 0x3C5: return sequencer_.read();
    case 0x3C6: return dac_.pelMask();
    case 0x3C7: return dac_.state();
    case 0x3C8: return dac_.writeIndex();
    case 0x3C9: return dac_.readData();
    case 0x3CA: return featureControl_;
    case 0x3CC: return miscOutput_;
    case 0x3CE: return graphics_.index();
    case 0x3CF: return graphics_.read();
    case 0x3D4: return crtc_.index();
    case 0x3D5: return crtc_.read();
    case 0x3DA: return readInputStatus1();
    default: return 0xFF;
  }
}

void Vga::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      attribute_.writePort(value);
      machine_.noteTrackedPictureChange();
      return;
    case 0x3C2: miscOutput_ = value; return;
    case 0x3C4: sequencer_.setIndex(value); return;
    case 0x3C5: sequencer_.write(value); return;
    case 0x3C6:
      dac_.setPelMask(value);
      machine_.noteTrackedPictureChange();
      return;
    case 0x3C7: dac_.setReadIndex(value); return;
    case 0x3C8: dac_.setWriteIndex(value); return;
    case 0x3C9:
      dac_.writeData(value);
      machine_.noteTrackedPictureChange();
      return;
    case 0x3CE: graphics_.setIndex(value); return;
    case 0x3CF: graphics_.write(value); return;
    case 0x3D4: crtc_.setIndex(value); return;
    case 0x3D5:
      crtc_.write(value);
      machine_.noteTrackedPictureChange();
      return;
    case 0x3DA: featureControl_ = value; return;
    default: return;
  }
}

uint8_t Vga::readInputStatus1() {
  attribute_.resetFlipFlop();
  auto inRetrace = [](uint64_t t, uint64_t& nextEdge) {
    uint64_t frame = t * 60 / 1'000'000;
    while (frameStart(frame + 1) <= t) ++frame;
    bool retrace = t < frameStart(frame) + kRetraceMicroseconds;
    nextEdge = retrace ? frameStart(frame) + kRetraceMicroseconds : frameStart(frame + 1);
    return retrace;
  };
  uint64_t nextEdge = 0;
  bool retrace = inRetrace(machine_.now(), nextEdge);
  // A poll that would see the same state again waits for the signal's next
  // edge instead, so a retrace wait sleeps rather than spins, and ends at the
  // start of the next retrace.
  // The state reported is the one that starts at that edge: a real-time
  // sleep may wake past the short retrace, and must still see it.
  if (lastStatusValid_ && retrace == lastRetrace_) {
    machine_.waitUntil(nextEdge);
    retrace = !retrace;
  }
  lastStatusValid_ = true;
  lastRetrace_ = retrace;
  // Bit 3 vertical retrace; bit 0 (display disabled) is set during it too.
  return retrace ? 0x09 : 0x00;
}

uint8_t Vga::readMemory(uint16_t offset) { return memory_.read(offset, graphics_); }

void Vga::writeMemory(uint16_t offset, uint8_t value) {
  if (memory_.write(offset, value, graphics_, sequencer_)) machine_.noteTrackedPictureChange();
}

void Vga::noteTextMemoryChange(uint32_t offset) {
  // Only page 0 is shown.
  constexpr uint32_t kRowBytes = 160, kRows = 25;
  if (offset >= kRowBytes * kRows) return;
  textRowsWritten_ |= uint32_t(1) << (offset / kRowBytes);
  machine_.noteTrackedPictureChange();
}

}  // namespace tarvo::platform
