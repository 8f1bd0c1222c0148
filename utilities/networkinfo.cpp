#include "utilities/networkinfo.h"

#include <cstdio>
#include <string>

#include "device/device.h"
#include "device/draw.h"
#include "device/mouse.h"
#include "device/netware.h"
#include "device/text.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "utilities/infowindow.h"
#include "utilities/versiontext.h"
#include "platform/messages.h"

namespace tarvo::utilities {

namespace {

using device::align::kCentred;
using device::align::kLeft;
using device::align::kTop;

constexpr uint16_t kDrawStateSlot = 2;

// A label and, where it has one, its white value box.
struct Field {
  uint16_t x, y;
  const char* label;
  uint16_t x1, y1, x2, y2;  // x1 = 0: no box
};
constexpr Field kFields[] = {
    {140, 190, platform::N_("Servername:"), 230, 187, 500, 205},
    {140, 210, platform::N_("Novell-Version:"), 260, 207, 300, 225},
    {305, 210, "-", 0, 0, 0, 0},
    {355, 210, platform::N_("User"), 316, 207, 350, 225},
    {140, 230, platform::N_("Revision:"), 230, 227, 250, 245},
    {270, 230, platform::N_("Serien-Nr.:"), 360, 227, 440, 245},
    {270, 250, platform::N_("Appl.-Nr.:"), 360, 247, 400, 265},
    {140, 270, platform::N_("Username:"), 230, 267, 500, 285},
};

// Text is drawn unclipped: a name of up to 47 characters would run past the
// window's right edge and stay on the screen after the window has closed.
// Names are cut where they would leave the window's face (x 515).
constexpr uint16_t kFaceRight = 515;
void drawName(uint16_t x, uint16_t y, const char* name) {
  const size_t room = size_t(kFaceRight + 1 - x) / 8;
  device::drawText(x, y, std::string(name).substr(0, room).c_str());
}

// The decimal digits, the first one replaced by a letter when it is 0..3.
std::string revisionText(uint16_t revision) {
  std::string text = std::to_string(revision);
  if (text[0] >= '0' && text[0] <= '3') text[0] = char('A' + (text[0] - '0'));
  return text;
}

void drawFacts(const device::NetWareInfo& net) {
  for (const Field& f : kFields) {
    device::drawText(f.x, f.y, platform::tr(f.label));
    if (f.x1 == 0) continue;
    toolkit::drawValueBox(f.x1, f.y1, f.x2, f.y2);
  }
  device::setTextAlign(kLeft, kCentred);
  char connections[8];
  std::snprintf(connections, sizeof connections, "%u", unsigned(net.maxConnections));
  const char* user = net.userName && net.userName[0] ? net.userName : "NOT LOGGED IN";
  drawName(235, 196, net.serverName ? net.serverName : "");
  device::drawText(265, 216, versionText(net.version).data());
  device::drawText(320, 216, connections);
  device::drawText(235, 236, revisionText(net.revision).c_str());
  device::drawText(365, 236, net.serialNumber ? net.serialNumber : "");
  device::drawText(365, 256, net.applicationNumber ? net.applicationNumber : "");
  drawName(235, 276, user);
}

}  // namespace

void runNetworkInfo() {
  if (toolkit::tk().windows.dialogOpen) return;
  const device::NetWareInfo& net = device::dev().netware.info;

  device::setBusyPointer();
  openInfoWindow(120, 160, 520, net.present == 1 ? 320 : 280, platform::tr("*** Tarvo  Novell-Netware Info ***"),
                 BusyPointer::kSetBefore, kDrawStateSlot);
  device::setTextAlign(kLeft, kTop);
  if (net.present == 1) {
    drawFacts(net);
  } else {
    device::setTextAlign(kCentred, kCentred);
    device::drawText(320, 200, platform::tr("kein Netzwerk installiert !"));
    device::drawText(320, 220, platform::tr("--> LOKAL <--"));
  }

  toolkit::closeOnAcknowledge(kDrawStateSlot);
}

}  // namespace tarvo::utilities
