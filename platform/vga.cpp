#include "platform/vga.h"

#include "platform/machine.h"
#include "platform/vgaports.h"

namespace tarvo::platform {

uint8_t Vga::in(uint16_t port) {
  switch (port) {
    case vga::kAttributePort: return attribute_.index();
    case vga::kAttributeReadPort: return attribute_.readData();
    case vga::kMiscOutputPort: return 0x00;  // input status 0
    case vga::kSequencerIndexPort: return sequencer_.index();
    case vga::kSequencerDataPort: return sequencer_.read();
    case vga::kPelMaskPort: return dac_.pelMask();
    case vga::kDacReadIndexPort: return dac_.state();
    case vga::kDacWriteIndexPort: return dac_.writeIndex();
    case vga::kDacDataPort: return dac_.readData();
    case vga::kFeatureControlReadPort: return featureControl_;
    case vga::kMiscOutputReadPort: return miscOutput_;
    case vga::kGraphicsIndexPort: return graphics_.index();
    case vga::kGraphicsDataPort: return graphics_.read();
    case vga::kCrtcIndexPort: return crtc_.index();
    case vga::kCrtcDataPort: return crtc_.read();
    case vga::kInputStatus1Port: return readInputStatus1();
    default: return 0xFF;
  }
}

void Vga::out(uint16_t port, uint8_t value) {
  switch (port) {
    case vga::kAttributePort:
      attribute_.writePort(value);
      machine_.noteTrackedPictureChange();
      return;
    case vga::kMiscOutputPort: miscOutput_ = value; return;
    case vga::kSequencerIndexPort: sequencer_.setIndex(value); return;
    case vga::kSequencerDataPort: sequencer_.write(value); return;
    case vga::kPelMaskPort:
      dac_.setPelMask(value);
      machine_.noteTrackedPictureChange();
      return;
    case vga::kDacReadIndexPort: dac_.setReadIndex(value); return;
    case vga::kDacWriteIndexPort: dac_.setWriteIndex(value); return;
    case vga::kDacDataPort:
      dac_.writeData(value);
      machine_.noteTrackedPictureChange();
      return;
    case vga::kGraphicsIndexPort: graphics_.setIndex(value); return;
    case vga::kGraphicsDataPort: graphics_.write(value); return;
    case vga::kCrtcIndexPort: crtc_.setIndex(value); return;
    case vga::kCrtcDataPort:
      crtc_.write(value);
      machine_.noteTrackedPictureChange();
      return;
    case vga::kInputStatus1Port: featureControl_ = value; return;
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
