#include "shell/startup.h"

#include <array>

#include "device/device.h"
#include "device/display.h"
#include "device/draw.h"
#include "device/fileslots.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/netware.h"
#include "device/palette.h"
#include "device/text.h"
#include "platform/dos.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "utilities/makerpanel.h"
#include "utilities/settings.h"
#include "platform/messages.h"

namespace tarvo::shell {

namespace {

constexpr uint16_t kReadOnly = 1;
constexpr uint8_t kFailureExit = 1;

struct SystemFile {
  const char* name;
  uint16_t slot;
  uint16_t required;
  const char* errorText;  // blanks up to the gap in the error screen's first line
};

constexpr std::array<SystemFile, 3> kSystemFiles{{
    {"STANDARD.PAL", 0, device::kPaletteFileSize, "                STANDARD.PAL"},
    {"ANWENDER.PAL", 1, device::kPaletteFileSize, "                ANWENDER.PAL"},
    {"TARVO.INI", 2, 4, "                 TARVO.INI  "},
}};
constexpr uint16_t kStandardPalette = 0;
constexpr uint16_t kUserPalette = 1;

// The text page still shows what the previous program left; the messages go
// after it without a line break, as DOS prints them.
[[noreturn]] void refuseWithoutVga() {
  device::pc().dos().writeStdout(platform::tr("Es ist mindestens eine Standard VGA-Karte erforderlich"));
  device::pc().dos().writeStdout(platform::tr("Tastendruck f\x81r Programmabbruch!"));
  while (device::readKeyWhileWaiting() == 0) {
  }
  device::pc().dos().exit(kFailureExit);
}

// The adapter maker's text, for the system information; cut to the 39
// characters its adapter line can hold.
void copyVesaOemName() {
  sh().vesaOemName.fill(0);
  const device::MachineInfo& info = device::dev().machine.info;
  if (info.adapter != 1 || info.vesaOemName.isNull()) return;
  const uint32_t text = info.vesaOemName.linear();
  for (size_t i = 0; i + 1 < sh().vesaOemName.size(); ++i) {
    const uint8_t c = device::pc().memory().read8(text + uint32_t(i));
    if (c == 0) break;
    sh().vesaOemName[i] = char(c);
  }
}

// Every file is opened, read, closed and set read-only again, whether it
// passed or not; the first one that is missing or short ends the program.
// The open creates a missing file empty: that one is removed again, or every
// later start would find an empty read-only file in its place.
void checkSystemFiles() {
  std::array<uint8_t, device::kPaletteFileSize> scratch{};
  for (uint16_t n = 0; n < kSystemFiles.size(); ++n) {
    const SystemFile& file = kSystemFiles[n];
    const bool existed = device::fileExists(file.name);
    device::rawOpen(file.name, file.slot);
    const uint16_t result = device::rawRead(file.slot, 0, file.required, scratch.data());
    device::rawClose(file.slot);
    if (result != device::fileresult::kSuccess && !existed)
      device::fileRemove(file.name);
    else
      device::rawSetAttributes(file.name, kReadOnly);
    if (result != device::fileresult::kSuccess) showSystemFileError(n);
  }
}

void loadUserPalette() {
  const char* name = kSystemFiles[kUserPalette].name;
  device::rawOpen(name, kUserPalette);
  device::loadPaletteFromSlot(kUserPalette);
  device::rawClose(kUserPalette);
  device::rawSetAttributes(name, kReadOnly);
}

// Enter from the keyboard or from a click on OK; nothing else runs meanwhile.
void waitForEnter() {
  for (;;) {
    uint16_t key = device::readKeyWhileWaiting();
    if (key == 0) key = device::readClick();
    if (key == device::key::kEnter) return;
  }
}

}  // namespace

void startUp() {
  sh().networkPresent = device::detectNetWare();
  device::captureTextScreen();
  device::detectMachine();
  copyVesaOemName();
  if (device::dev().machine.info.adapter > 300) refuseWithoutVga();
  device::enterGraphicsMode();
  utilities::prepareMakerPanel();
  checkSystemFiles();
  loadUserPalette();
  utilities::loadSettings();
  toolkit::tk().windows.dialogOpen = 0;
}

void showSystemFileError(uint16_t fileNumber) {
  toolkit::openBaseWindow();
  toolkit::openWindow(100, 150, 540, 340, 7, 1);
  toolkit::okButton(7, 0);
  toolkit::drawTitle(5, 15, platform::tr("*** Tarvo  Systemfehler ***"));

  device::setFont(1, 0);
  device::setTextAlign(0, 2);
  device::setTextColour(0);
  device::drawText(115, 190, platform::tr("Die Systemdatei              der grafischen"));
  device::drawText(115, 205, platform::tr("Oberfl\x84" "che Tarvo befindet sich nicht im"));
  device::drawText(115, 220, platform::tr("Arbeitsverzeichnis oder im Originalzustand."));
  device::drawText(115, 245, platform::tr("Bitte setzen sie sich mit Ihrem Softwarelieferanten"));
  device::drawText(115, 260, platform::tr("in Verbindung."));
  if (fileNumber < kSystemFiles.size()) {
    device::setTextColour(4);
    device::drawText(115, 190, kSystemFiles[fileNumber].errorText);
  }
  device::setTextColour(0);
  device::setFont(2, 0);
  device::setTextAlign(1, 2);
  device::drawText(320, 290, platform::tr("Programm wird abgebrochen !!!"));

  waitForEnter();
  device::leaveGraphicsMode();
  device::pc().dos().exit(kFailureExit);
}

void shutDown() {
  device::hidePointer();
  device::leaveGraphicsMode();
  const char* name = kSystemFiles[kStandardPalette].name;
  device::rawOpen(name, kStandardPalette);
  device::loadPaletteFromSlot(kStandardPalette);
  device::rawClose(kStandardPalette);
  device::rawSetAttributes(name, kReadOnly);
}

}  // namespace tarvo::shell
