#include "shell/submenu.h"

#include <string>
#include <vector>

#include "device/draw.h"
#include "device/fileslots.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/screenmem.h"
#include "device/text.h"
#include "shell/dialogs.h"
#include "shell/handoff.h"
#include "shell/mainscreen.h"
#include "shell/menufiles.h"
#include "shell/setupeditor.h"
#include "toolkit/input.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "platform/messages.h"

namespace tarvo::shell {

namespace {

using device::align::kCentred;
using namespace toolkit::command;
constexpr uint16_t kErrorShownMilliseconds = 50;

constexpr const char* kNestedSubmenuText = platform::N_("Fehler! -> keine weiteren Untermen\x81s m\x94glich !");

// The second line of the error window is wider than the window: what lies
// under its whole row is kept apart from the window's background.
constexpr uint16_t kTextRowLeft = 192, kTextRowTop = 273, kTextRowRight = 447, kTextRowBottom = 286;

// Submenus cannot be nested: an entry of kind Submenu in a submenu file
// only flashes this window.
void flashNestingError() {
  std::vector<uint8_t> under(device::rectangleBytes(kTextRowLeft, kTextRowTop, kTextRowRight, kTextRowBottom));
  device::hidePointer();
  device::copyRectangleOut(kTextRowLeft, kTextRowTop, kTextRowRight, kTextRowBottom, under.data());
  device::showPointer();
  toolkit::openDialog(200, 200, 440, 400, 14, 0);
  device::setTextColour(6);
  device::setFont(1, 0);
  device::setTextAlign(kCentred, kCentred);
  device::drawText(320, 250, platform::tr("Fehler !!!"));
  device::drawText(320, 280, platform::tr("Kein weiteres Untermen\x81 m\x94glich!"));
  device::delayMilliseconds(kErrorShownMilliseconds);
  toolkit::closeDialog();
  device::hidePointer();
  device::copyRectangleIn(kTextRowLeft, kTextRowTop, kTextRowRight, kTextRowBottom, under.data());
  device::showPointer();
}

void drawSubmenu(const std::string& name, const MenuTable& menu) {
  toolkit::openWindow(60, 100, 605, 445, 7, 1);
  toolkit::drawTitle(1, 15, platform::trFill("*** Untermen\x81 %s ***", name).c_str());
  toolkit::textButton(0, 2, 7, 0, platform::tr("zum Hauptmen\x81"), 'z');
  toolkit::textButton(1, 1, 7, 0, platform::tr("Hilfe"), 'H');
  for (uint16_t i = 0; i < menu.count; ++i) {
    const MenuEntry& entry = menu.entries[i];
    drawEntryRow(entry, 120, uint16_t(140 + 40 * i), entry.isSubmenu() ? platform::tr(kNestedSubmenuText) : entry.extraText.data());
  }
}

}  // namespace

SubmenuResult runSubmenu(const char* name, uint16_t position) {
  const MenuTable menu = loadMenuWithNotice(submenuFileName(position).c_str(), 6);
  if (menu.count == 0) {
    if (device::stationLocked()) return SubmenuResult::Back;  // nothing to choose, nothing to edit
    runSetupEditor(name, position);
    return SubmenuResult::Edited;
  }
  drawSubmenu(name, menu);

  for (;;) {
    const uint8_t code = waitForCommand();
    switch (code) {
      case kSetup:
        if (device::stationLocked()) break;
        runSetupEditor(name, position);
        return SubmenuResult::Back;
      case 'z':
      case kExit:
      case device::key::kEsc:
        return SubmenuResult::Back;
      case 'h':
      case kHelp:
        showHelp();
        break;
      case kLastDosScreen:
        showLastDosScreen(100, 100, 540, 380, 7);
        break;
      case kDosShell:
        // Slot 3 stays open: the main loop's way out closes it.
        if (device::stationLocked() || !handOver(shellHandoffText())) break;
        return SubmenuResult::HandedOver;
      default: {
        const int i = entryForCode(menu, code);
        if (i < 0) break;
        const MenuEntry& entry = menu.entries[size_t(i)];
        if (entry.isSubmenu()) {
          flashNestingError();
          break;
        }
        if (!handOver(programHandoffText(entry))) break;
        closeHandoffFile();
        return SubmenuResult::HandedOver;
      }
    }
  }
}

}  // namespace tarvo::shell
