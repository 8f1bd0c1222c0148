#include "utilities/makerpanel.h"

#include "device/display.h"
#include "device/draw.h"
#include "device/mouse.h"
#include "device/text.h"
#include "toolkit/widgets.h"
#include "platform/messages.h"

namespace tarvo::utilities {

using namespace tarvo::device;

namespace {

constexpr const char* kMaker = platform::N_("Tarvo Projekt");
constexpr char kProductInitial[] = "T          ";
constexpr const char* kProductRest = platform::N_(" ARVO Serie");
constexpr const char* kContact[4] = {"Tarvo-Team", platform::N_("Virtueller PC"), "Linux / SDL2",
                                     platform::N_("kein Telefon")};
constexpr uint16_t kContactTop[4] = {8, 19, 30, 42};

constexpr uint16_t kBlack = 0, kCyan = 3, kRed = 4, kDarkGrey = 8, kLightCyan = 11, kYellow = 14;

// A dark grey bracket with a black outline, into whose corner the red
// tail steps down: a bar along the top, a column down the right, a yellow
// inlay following both and a cyan slot in the bar. It keeps clear of the
// rule and the tail.
void drawEmblem() {
  fillBoxRaw(358, 8, 434, 27, kBlack);
  fillBoxRaw(423, 8, 434, 53, kBlack);
  fillBoxRaw(359, 9, 433, 26, kDarkGrey);
  fillBoxRaw(424, 9, 433, 52, kDarkGrey);
  drawLineRaw(362, 13, 429, 13, kYellow);
  drawLineRaw(362, 14, 429, 14, kYellow);
  drawLineRaw(428, 15, 428, 48, kYellow);
  drawLineRaw(429, 15, 429, 48, kYellow);
  fillBoxRaw(364, 18, 418, 22, kCyan);
}

}  // namespace

void prepareMakerPanel() {
  hidePointer();
  clearVideoMemory();
  showPointer();
  drawMakerPanel();
}

void drawMakerPanel() {
  toolkit::saveDrawState(1);
  selectHiddenSurface();

  fillBoxRaw(0, 0, 639, 57, kBlack);
  fillBoxRaw(1, 1, 639, 55, kCyan);
  drawLineRaw(1, 1, 639, 1, kLightCyan);
  drawLineRaw(1, 1, 1, 55, kLightCyan);
  drawLineRaw(1, 55, 639, 55, kLightCyan);
  drawLineRaw(639, 1, 639, 55, kLightCyan);

  drawLineRaw(26, 31, 400, 31, kRed);
  drawLineRaw(26, 32, 400, 32, kRed);
  drawLineRaw(405, 35, 411, 35, kRed);
  drawLineRaw(405, 36, 411, 36, kRed);
  drawLineRaw(417, 39, 420, 39, kRed);
  drawLineRaw(417, 40, 420, 40, kRed);

  drawEmblem();

  // Centred on x, y the bottom edge.
  setTextAlign(1, 0);
  setFont(0, 2);
  drawText(200, 30, platform::tr(kMaker));
  // A tall initial in the first cell, the rest of the name small beside it.
  setFont(0, 1);
  drawText(200, 53, kProductInitial);
  setFont(0, 0);
  drawText(200, 52, platform::tr(kProductRest));

  // Left-aligned, y the top edge.
  setTextAlign(0, 2);
  for (int i = 0; i < 4; ++i) drawText(440, kContactTop[i], platform::tr(kContact[i]));

  selectVisibleSurface();
  toolkit::restoreDrawState(1);
}

}  // namespace tarvo::utilities
