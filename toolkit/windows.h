// The window stack: bevelled windows and dialogs, pointer confinement and the
// rectangle that clips drawing and limits the key search.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::toolkit {

struct Rect {
  uint16_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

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

// Connects the device layer's call-backs (clipping, full-screen fills,
// covering boxes, capture frames, the dialog flag, the click search) to the
// current toolkit.
void installToolkitHooks();

}  // namespace tarvo::toolkit
