/*
 * Shows a modal window with the processor, DOS version, memory drivers and graphics adapter, all
 * taken from the machine record that device::dev() already holds; nothing is detected here. The
 * entry point draws the whole window once, then hands over to the toolkit until the user
 * acknowledges it. The helpers turn raw codes into text and rely on the alignment that the window
 * drawing sets before calling them.
 */
#include "utilities/systeminfo.h"

#include <cstring>
#include <string>

#include "device/device.h"
#include "device/draw.h"
#include "device/machine.h"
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

// Opening and closing must name the same slot, so both take it from here.
constexpr uint16_t kDrawStateSlot = 1;
// What the adapter box shows of the 8-pixel font.
constexpr size_t kAdapterLineLength = 38;

void drawProcessor(const device::MachineInfo& info) {
  static constexpr const char* kClasses[6] = {"< 286", nullptr, "'286", "'386", "'486", "Pentium"};
  // Class 1 has no name and codes above 5 lie outside the table; both leave the processor box
  // empty.
  if (info.cpuClass > 5 || kClasses[info.cpuClass] == nullptr) return;
  device::drawText(240, 146, kClasses[info.cpuClass]);
  if (info.cpuClass == 2 && info.coprocessor == 1) device::drawText(265, 146, "+287");
  // The suffix is a separate text to the right of the class name, so class 4 with a coprocessor
  // reads '486 DX and without one '486 SX.
  if (info.cpuClass == 3 || info.cpuClass == 4) device::drawText(270, 146, info.coprocessor == 1 ? "DX" : "SX");
}

void drawSystem(uint16_t dosVersion) {
  std::string text;
  // Below 5.00 only the fixed text appears, without a number; 622 falls through to "MS-DOS 6.22".
  if (dosVersion < 500) {
    text = platform::tr("unter 5.0 ");
  } else {
    if (dosVersion == 630)
      text = "PC-DOS ";
    else if (dosVersion == 642 || dosVersion == 650 || dosVersion == 651)
      text = "PTS-DOS ";
    else
      text = "MS-DOS ";
    text += versionText(dosVersion).data();
  }
  device::drawText(450, 146, text.c_str());
}

// The maker's text is cut so that the whole line, version included, stays
// inside the box; a Trident card is named by its family.
std::string adapterLine(const device::MachineInfo& info, const char* oemText) {
  if (info.adapter == 0) return platform::tr("Standard VGA (kein VESA ROM-BIOS)");
  if (info.adapter != 1) return "";
  // A std::string must not be built from a null pointer, so a missing text becomes an empty name.
  std::string name = oemText ? oemText : "";
  if (name.find("TRIDENT") != std::string::npos) name = "Trident 8900/9000 VGA";
  const std::string version = versionText(info.vesaVersion).data();
  // With version "1.02" this leaves 38 - 6 - 1 - 4 = 27 characters for the name. The longest
  // version has six characters, which still leaves 25, so the unsigned subtraction cannot wrap.
  const size_t room = kAdapterLineLength - std::strlen("VESA: ") - 1 - version.size();
  if (name.size() > room) name.resize(room);
  return "VESA: " + name + " " + version;
}

void drawWindow(const char* oemText) {
  const device::MachineInfo& info = device::dev().machine.info;
  openInfoWindow(100, 120, 540, 275, platform::tr("*** Tarvo  Systeminfo ***"), BusyPointer::kOnceOpen, kDrawStateSlot);
  device::setTextAlign(kLeft, kTop);
  device::drawText(110, 146, platform::tr("Prozessor:"));
  device::drawText(340, 146, platform::tr("System:"));
  device::drawText(110, 171, platform::tr("EMS-Treiber:"));
  device::drawText(110, 191, platform::tr("XMS-Treiber:"));
  device::drawText(373, 181, ">>");
  device::drawText(110, 226, platform::tr("VGA-Karte:"));

  toolkit::drawValueBox(210, 145, 290, 161);
  toolkit::drawValueBox(400, 145, 500, 161);
  toolkit::drawValueBox(210, 170, 370, 186);
  toolkit::drawValueBox(210, 190, 370, 206);
  toolkit::drawValueBox(210, 225, 520, 241);

  // From here on x is the middle of a box, not its left edge: 290 is halfway between 210 and 370.
  // Both helpers below depend on this setting.
  device::setTextAlign(kCentred, kTop);
  drawProcessor(info);
  drawSystem(info.dosVersion);
  // Both texts are 17 characters wide.
  device::drawText(290, 171, info.emsPresent == 0 ? platform::tr("nicht installiert") : platform::tr("      installiert"));
  device::drawText(290, 191, info.xmsPresent == 0 ? platform::tr("nicht installiert") : platform::tr("      installiert"));
  device::drawText(460, 168, platform::tr("Bildschirmschoner"));
  if (info.xmsPresent == 1) {
    device::drawText(460, 181, platform::tr("verwendet 152kB"));
    device::drawText(460, 194, platform::tr("XMS-Speicher"));
  } else {
    device::drawText(460, 181, platform::tr("'Blank_Screen' da"));
    device::drawText(460, 194, platform::tr("kein XMS-Speicher"));
  }
  device::drawText(365, 226, adapterLine(info, oemText).c_str());
}

}  // namespace

void runSystemInfo(const char* oemText) {
  if (toolkit::tk().windows.dialogOpen) return;
  drawWindow(oemText);
  toolkit::closeOnAcknowledge(kDrawStateSlot);
}

}  // namespace tarvo::utilities
