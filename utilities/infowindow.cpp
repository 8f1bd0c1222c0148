/*
 * Builds the frame of a fact window: dialog, title and OK button come first, then the text style
 * is set so that the caller can write its facts at once.
 */
#include "utilities/infowindow.h"

#include "device/draw.h"
#include "device/mouse.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"

namespace tarvo::utilities {

namespace {
constexpr uint8_t kScheme = 7;
constexpr uint8_t kBlack = 0;
}  // namespace

void openInfoWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const char* title, BusyPointer busy,
                    uint16_t drawStateSlot) {
  toolkit::openDialog(x1, y1, x2, y2, kScheme, 1);
  if (busy == BusyPointer::kOnceOpen) device::setBusyPointer();
  toolkit::drawTitle(5, 15, title);
  toolkit::okButton(kScheme, kBlack);

  // Saved before the colour and font change, so the slot does not hold the black text style.
  toolkit::saveDrawState(drawStateSlot);
  device::setTextColour(kBlack);
  device::setFont(1, 0);
}

}  // namespace tarvo::utilities
