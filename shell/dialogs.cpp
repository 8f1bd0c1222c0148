#include "shell/dialogs.h"

#include <cstddef>

#include "device/draw.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/text.h"
#include "shell/shell.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "platform/messages.h"

namespace tarvo::shell {

namespace {

using device::align::kCentred;
constexpr uint8_t kEnter = device::key::kEnter, kEsc = device::key::kEsc;

// A window with a button row.
constexpr uint16_t kButtonRow = 1;

bool dialogOpen() { return toolkit::tk().windows.dialogOpen != 0; }

// Waits through the input loop until it delivers one of `accepted`.
template <size_t N>
uint8_t waitFor(const uint8_t (&accepted)[N]) {
  for (;;) {
    const uint8_t code = uint8_t(toolkit::readCommand());
    for (uint8_t a : accepted)
      if (code == a) return code;
  }
}

// The question mark: the hook a disc with a hole in the window's colour, the
// dot a small disc, each edge a pair of rings offset to look bevelled; boxes
// and lines cut the hook open and draw the stem.
void drawQuestionMark() {
  struct Shape {
    enum Kind { Circles, Disc, Box, Line } kind;
    uint16_t a, b, c, d;  // circles and discs: centre x, centre y, radius
    uint16_t colour;
  };
  static constexpr Shape kShapes[] = {
      {Shape::Circles, 319, 219, 40, 0, 8},   {Shape::Circles, 321, 221, 40, 0, 15},
      {Shape::Disc, 320, 220, 40, 0, 14},     {Shape::Circles, 319, 219, 20, 0, 15},
      {Shape::Circles, 321, 221, 20, 0, 8},   {Shape::Disc, 320, 220, 20, 0, 7},
      {Shape::Box, 270, 220, 320, 260, 7},    {Shape::Line, 280, 220, 299, 220, 15},
      {Shape::Box, 310, 241, 330, 280, 14},   {Shape::Line, 310, 240, 310, 281, 8},
      {Shape::Line, 310, 240, 320, 240, 8},   {Shape::Line, 330, 260, 330, 281, 15},
      {Shape::Line, 310, 281, 330, 281, 15},  {Shape::Circles, 319, 309, 10, 0, 8},
      {Shape::Circles, 321, 311, 10, 0, 15},  {Shape::Disc, 320, 310, 10, 0, 14},
  };
  for (const Shape& s : kShapes) {
    switch (s.kind) {
      case Shape::Circles:  // a two-pixel ring: radius r and r - 1
        device::drawCircle(s.a, s.b, s.c, s.colour);
        device::drawCircle(s.a, s.b, uint16_t(s.c - 1), s.colour);
        break;
      case Shape::Disc:
        device::fillDisc(s.a, s.b, s.c, s.colour);
        break;
      case Shape::Box:
        device::fillBox(s.a, s.b, s.c, s.d, s.colour);
        break;
      case Shape::Line:
        device::drawLine(s.a, s.b, s.c, s.d, s.colour);
        break;
    }
  }
}

}  // namespace

void showHelp() {
  toolkit::openDialog(120, 130, 520, 360, 7, kButtonRow);
  toolkit::drawTitle(2, 15, platform::tr("Hilfe zum Men\x81system"));
  drawQuestionMark();
  toolkit::okButton(7, 0);

  struct Line {
    uint16_t y;
    const char* text;
  };
  static constexpr Line kLines[] = {
      {170, platform::N_("W\x84hlen Sie Ihre Anwendung einfach durch")},
      {190, platform::N_("Klicken auf dem entsprechenden Button oder")},
      {210, platform::N_("durch Bet\x84tigen des jeweils unterstrichenen")},
      {230, platform::N_("Buchstabens ihrer gew\x81nschten Anwendung.")},
      {250, platform::N_("(f\x81r 'OK' nur ENTER-Taste)")},
      {275, platform::N_("Sollten Sie in einem Novell-Netzwerk als User")},
      {295, platform::N_("angemeldet sein, werden alle Broadcast's des")},
      {315, platform::N_("Servers \x81" "ber dieses Men\x81 an Sie weitergeleitet.")},
  };
  // The text goes over the picture in the title's alignment; the caller's
  // drawing state is not kept.
  device::setFont(1, 0);
  device::setTextColour(0);
  device::setTextAlign(kCentred, kCentred);
  for (const Line& line : kLines) device::drawText(320, line.y, platform::tr(line.text));

  waitFor({kEnter});
  toolkit::closeDialog();
}

void showLastDosScreen(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t scheme) {
  if (dialogOpen()) return;
  toolkit::openDialog(x1, y1, x2, y2, scheme, kButtonRow);
  toolkit::drawTitle(5, 15, platform::tr("*** letztes DOS-Fenster ***"));
  toolkit::okButton(7, 0);
  device::fillBox(uint16_t(x1 + 5), uint16_t(y1 + 23), uint16_t(x2 - 5), uint16_t(y2 - 32), 0);

  toolkit::saveDrawState(2);
  uint8_t snapshot[2000];
  device::copyTextScreen(snapshot);
  device::setTextColour(7);
  device::setFont(0, 0);
  device::hidePointer();
  // Every cell whose corner leaves room inside the black panel, in the
  // 8 x 8 font on a 9-pixel row pitch; the rest of each row is cut off.
  for (uint16_t r = 0; r < 25; ++r) {
    for (uint16_t k = 0; k < 80; ++k) {
      const uint16_t x = uint16_t(x1 + 10 + 8 * k);
      const uint16_t y = uint16_t(y1 + 28 + 9 * r);
      if (uint16_t(x + 12) < x2 && uint16_t(y + 30) < y2) device::drawGlyph(x, y, snapshot[r * 80 + k]);
    }
  }
  device::showPointer();
  toolkit::restoreDrawState(2);

  waitFor({kEnter, kEsc});
  toolkit::closeDialog();
}

uint8_t confirmExit() {
  if (sh().networkPresent != 1 || dialogOpen()) return kEnter;
  toolkit::openDialog(120, 160, 520, 280, 7, kButtonRow);
  toolkit::drawTitle(5, 15, platform::tr("*** Tarvo  Netware-Warnung ***"));
  toolkit::okButton(7, 0);
  toolkit::cancelButton(7, 0);

  device::setFont(1, 0);
  device::setTextColour(0);
  device::setTextAlign(kCentred, kCentred);
  device::drawText(320, 195, platform::tr("Achtung !"));
  device::drawText(320, 210, platform::tr("Sie sind noch im Netzwerk angemeldet !"));
  device::drawText(320, 230, platform::tr("Men\x81 wirklich verlassen ?"));

  const uint8_t code = waitFor({kEnter, uint8_t('a'), uint8_t('A'), kEsc});
  toolkit::closeDialog();
  return code;
}

}  // namespace tarvo::shell
