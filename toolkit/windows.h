// The window stack: bevelled windows and dialogs, pointer confinement and the
// rectangle that clips drawing and limits the key search.
#pragma once

#include <array>
#include <cstdint>

#include "device/rect.h"
#include "device/windowservices.h"

namespace tarvo::toolkit {

using device::Rect;

struct WindowStack {
  static constexpr Rect kBase{0, 0, 636, 476};
  std::array<Rect, 20> entries = filled();
  uint16_t topIndex = 0;
  uint16_t stopLevel = 0;
  Rect current{0, 0, 0, 0};
  Rect savedCurrent{0, 0, 0, 0};
  uint16_t dialogOpen = 0;
  // The dialog background's pixels are held by the device layer's rectangle
  // store (saveRectangle / restoreRectangle).

 private:
  static std::array<Rect, 20> filled() {
    std::array<Rect, 20> a;
    a.fill(kBase);
    return a;
  }
};

void pushWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
void closeToStopLevel();
void dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void resetWindows();
Rect topWindowRect();
void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void openWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t scheme, uint16_t style);
void openDialog(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t scheme, uint16_t style);
void closeDialog();
void openBaseWindow();

struct Toolkit;

// The device layer's call-backs (clipping, full-screen fills, covering
// boxes, capture frames, the dialog flag, the click search) as one toolkit
// answers them: each makes that toolkit current for the call, so that it
// acts on that toolkit's records.
class ToolkitWindowServices final : public device::WindowServices {
 public:
  explicit ToolkitWindowServices(Toolkit& owner) : owner_(owner) {}
  ToolkitWindowServices(const ToolkitWindowServices&) = delete;
  ToolkitWindowServices& operator=(const ToolkitWindowServices&) = delete;

  void resetWindows() override;
  void dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override;
  Rect topWindowRect() override;
  bool dialogOpen() override;
  void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override;
  void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override;
  void setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override;
  void recordStopLevel() override;
  uint8_t zoneKeyAt(uint16_t x, uint16_t y) override;

 private:
  Toolkit& owner_;
};

// Connects the device layer's call-backs to the current toolkit.
void installToolkitHooks();

}  // namespace tarvo::toolkit
