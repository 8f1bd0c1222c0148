#include "device/palette.h"

#include "device/device.h"
#include "device/display.h"
#include "device/fileslots.h"
#include "device/mouse.h"
#include "platform/vgaports.h"
#include "platform/videobios.h"

namespace tarvo::device {

namespace {

namespace vga = platform::vga;
constexpr int kFadeSteps = 32;

using Values = std::array<uint8_t, 768>;

void readDac(Values& values) {
  pc().out(vga::kDacReadIndexPort, 0);
  for (uint8_t& v : values) v = pc().in(vga::kDacDataPort);
}

void writeDac(const Values& values) {
  for (uint8_t v : values) pc().out(vga::kDacDataPort, v);
}

void writeDacZeros() {
  for (int i = 0; i < 768; ++i) pc().out(vga::kDacDataPort, 0);
}

// Each value above 0 down by 2, not below 0.
void lower(Values& values) {
  for (uint8_t& v : values) {
    if (v > 0) --v;
    if (v > 0) --v;
  }
}

// Each value that differs from its target 2 closer, never past it.
void raiseTowards(Values& values, const Values& target) {
  for (size_t i = 0; i < values.size(); ++i) {
    for (int twice = 0; twice < 2; ++twice)
      if (values[i] != target[i]) ++values[i];
  }
}

void writeFadeStep() {
  pc().out(vga::kDacWriteIndexPort, 0);
  waitForRetrace();
  writeDac(dev().palette.fadeBuffer);
}

void sendPaletteBuffer() {
  waitForRetrace();
  pc().out(vga::kDacWriteIndexPort, 0);
  writeDac(dev().palette.paletteBuffer);
}

}  // namespace

void fadeOut() {
  PaletteState& p = dev().palette;
  hidePointer();
  waitForRetrace();
  readDac(p.fadeBuffer);
  for (int step = 0; step < kFadeSteps; ++step) {
    lower(p.fadeBuffer);
    writeFadeStep();
  }
  showPointer();
}

void fadeIn() {
  PaletteState& p = dev().palette;
  hidePointer();
  waitForRetrace();
  pc().out(vga::kDacWriteIndexPort, 0);
  writeDacZeros();
  p.fadeBuffer.fill(0);
  for (int step = 0; step < kFadeSteps; ++step) {
    raiseTowards(p.fadeBuffer, p.paletteBuffer);
    writeFadeStep();
  }
  showPointer();
}

void blackOut() {
  hidePointer();
  pc().out(vga::kDacWriteIndexPort, 0);
  waitForRetrace();
  writeDacZeros();
  showPointer();
}

void restorePalette() {
  hidePointer();
  sendPaletteBuffer();
  showPointer();
}

// Darkens while every pixel row is shown once more each step.
void stretchFadeOut() {
  PaletteState& p = dev().palette;
  hidePointer();
  if (dev().display.scrollOffset != 0) concealHiddenPanel();
  pc().out(vga::kCrtcIndexPort, 0x09);
  const uint8_t scanLines = pc().in(vga::kCrtcDataPort);
  const uint8_t top = scanLines & 0xE0;
  waitForRetrace();
  readDac(p.fadeBuffer);
  for (uint8_t k = 0; k < kFadeSteps; ++k) {
    pauseLoop(kScrollStepPasses);
    waitForRetrace();
    pc().out(vga::kCrtcIndexPort, 0x09);
    pc().out(vga::kCrtcDataPort, uint8_t(top | k));
    lower(p.fadeBuffer);
    writeFadeStep();
  }
  pc().out(vga::kCrtcIndexPort, 0x09);
  pc().out(vga::kCrtcDataPort, scanLines);
  showPointer();
}

void readDacToPalette() {
  waitForRetrace();
  readDac(dev().palette.paletteBuffer);
}

uint8_t getAttributeDacIndex(uint8_t attribute) { return pc().videoBios().readAttributePaletteRegister(attribute); }

void readAttributeColour(uint8_t attribute) {
  AttributeColour& c = dev().palette.attributeColour;
  pc().out(vga::kDacReadIndexPort, getAttributeDacIndex(attribute));
  c.red = pc().in(vga::kDacDataPort);
  c.green = pc().in(vga::kDacDataPort);
  c.blue = pc().in(vga::kDacDataPort);
}

void writeAttributeColour(uint8_t attribute) {
  const AttributeColour& c = dev().palette.attributeColour;
  pc().out(vga::kDacWriteIndexPort, getAttributeDacIndex(attribute));
  pc().out(vga::kDacDataPort, uint8_t(c.red));
  pc().out(vga::kDacDataPort, uint8_t(c.green));
  pc().out(vga::kDacDataPort, uint8_t(c.blue));
}

// A palette file holds the first 767 bytes of the buffer: the blue of DAC
// entry 255 is not part of it. A short read leaves the rest as it was; the
// whole buffer goes to the DAC either way.
void loadPaletteFromSlot(uint16_t slot) {
  rawRead(slot, 0, kPaletteFileSize, dev().palette.paletteBuffer.data());
  sendPaletteBuffer();
}

// Saving reads the DAC first, so colours changed there are what is stored.
uint16_t savePaletteToSlot(uint16_t slot) {
  readDacToPalette();
  return rawWrite(slot, 0, kPaletteFileSize, dev().palette.paletteBuffer.data());
}

}  // namespace tarvo::device
