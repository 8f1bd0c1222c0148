/*
 * Draws the main screen and runs the loop that turns command codes into actions. runShell draws
 * the fixed picture once, then buildMainMenu loads the table into the shell record, draws its rows
 * and opens the hand-off file. A code that is no fixed command is looked up in that same table,
 * and the entry found either hands over a program or opens a submenu. After a submenu or the setup
 * editor the menu is built again, which needs the hand-off slot closed first. The program ends
 * through leaveShell, with 0 after a written hand-off and 1 for a plain exit.
 */
#include "shell/mainscreen.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "device/draw.h"
#include "device/fileslots.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/palette.h"
#include "device/text.h"
#include "shell/dialogs.h"
#include "shell/handoff.h"
#include "shell/menucommit.h"
#include "shell/setupeditor.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shell/submenu.h"
#include "toolkit/clock.h"
#include "toolkit/input.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "platform/messages.h"

namespace tarvo::shell {

namespace {

using namespace device::align;

// Two corner points or two line ends in absolute screen coordinates; x2 and y2 are no width or
// height.
struct Span {
  uint16_t x1, y1, x2, y2;
};

void fillBoxes(std::initializer_list<Span> boxes, uint16_t colour) {
  for (const Span& b : boxes) device::fillBox(b.x1, b.y1, b.x2, b.y2, colour);
}

void drawLines(std::initializer_list<Span> lines, uint16_t colour) {
  for (const Span& l : lines) device::drawLine(l.x1, l.y1, l.x2, l.y2, colour);
}

// Sets font and colour but not the alignment, which has to be set beforehand; font and colour stay
// changed afterwards.
void drawTextIn(uint16_t font, uint16_t size, uint16_t colour, uint16_t x, uint16_t y, const char* text) {
  device::setFont(font, size);
  device::setTextColour(colour);
  device::drawText(x, y, text);
}

// The yellow header, the red rule under the title and the floppy disk at
// its right end.
void drawHeaderAndDisk() {
  device::fillBox(5, 5, 635, 70, 14);
  device::drawLine(5, 70, 635, 70, 8);
  device::drawLine(5, 71, 635, 71, 15);
  fillBoxes({{126, 41, 500, 42}, {505, 45, 511, 46}, {517, 49, 520, 50}}, 4);
  // The disk is painted from back to front: the grey body first, then its details, then header
  // yellow over the parts that are to look cut away. Moving the body further down would cover them
  // again.
  device::fillBox(460, 19, 490, 52, 8);
  device::fillBox(467, 38, 483, 52, 0);
  device::fillBox(470, 40, 473, 49, 8);
  drawLines({{484, 38, 487, 38},
             {487, 38, 487, 51},
             {463, 20, 463, 35},
             {487, 20, 487, 35},
             {463, 35, 487, 35},
             {459, 18, 459, 52},
             {491, 18, 491, 52},
             {458, 51, 460, 53},
             {458, 50, 461, 53},
             {458, 49, 462, 53}},
            14);
  fillBoxes({{478, 19, 483, 23}, {483, 23, 490, 27}}, 14);
  // Sixteen parallel slanted lines, each one pixel further right, lay a yellow band across the
  // disk's upper right corner, from 475..490 at the top to 490..505 at the bottom.
  for (uint16_t k = 0; k <= 15; ++k) device::drawLine(uint16_t(475 + k), 19, uint16_t(490 + k), 30, 14);
  device::fillBox(499, 50, 517, 63, 8);
  // The same method cuts the small grey box along a slant. The last line runs from (516, 50) to
  // (534, 63); what passes the box's right edge at 517 falls on the yellow header and does not
  // show.
  for (uint16_t k = 0; k <= 17; ++k) device::drawLine(uint16_t(499 + k), 50, uint16_t(517 + k), 63, 14);
  fillBoxes({{500, 53, 505, 56}, {508, 58, 511, 61}}, 8);
  device::fillBox(500, 59, 501, 60, 0);
  device::drawLine(502, 50, 502, 62, 14);
}

// Two texts of equal length and cell width: the large T and M fall into the
// blanks of the small line.
void drawTitleTexts() {
  device::setTextAlign(kCentred, kBottom);
  drawTextIn(2, 2, 0, 320, 44, "T    M         ");
  drawTextIn(0, 2, 0, 320, 38, " ARVO EN\x9A  V1.2");
}

// The raised grey plate with the network maker's name and its red logo.
void drawNetworkLogo() {
  device::fillBox(10, 7, 92, 67, 7);
  drawLines({{10, 7, 10, 67}, {10, 7, 92, 7}}, 15);
  drawLines({{10, 67, 92, 67}, {92, 7, 92, 67}}, 8);
  device::setTextAlign(kCentred, kBottom);
  drawTextIn(0, 0, 4, 52, 58, "NOVELL");
  drawTextIn(0, 0, 8, 52, 66, "NetWare");
  drawLines({{40, 37, 50, 47},
             {55, 42, 50, 47},
             {40, 37, 55, 42},
             {40, 37, 51, 46},
             {40, 37, 52, 45},
             {40, 37, 53, 44},
             {40, 37, 54, 43},
             {55, 42, 49, 46},
             {55, 42, 48, 45},
             {55, 42, 47, 44},
             {55, 42, 47, 43},
             {46, 42, 55, 42}},
            4);
  device::putPixel(50, 46, 4);
  // Each loop draws a fan: the starting points move along a diagonal or an edge while the other
  // end stays fixed, which fills a wedge. Here they run from (28, 25) to (38, 35), all towards
  // (63, 36).
  for (uint16_t k = 0; k <= 10; ++k) device::drawLine(uint16_t(28 + k), uint16_t(25 + k), 63, 36, 4);
  for (uint16_t k = 0; k <= 10; ++k) device::drawLine(uint16_t(16 + k), uint16_t(13 + k), 71, 28, 4);
  for (uint16_t k = 0; k <= 3; ++k) device::drawLine(uint16_t(11 + k), uint16_t(8 + k), 79, 20, 4);
  for (uint16_t k = 1; k <= 22; ++k) device::drawLine(uint16_t(11 + k), 8, 79, 20, 4);
  // Here both ends move, and the last line is level, from (61, 8) to (91, 8). With x up to 91 and
  // y from 8 the strokes stay inside the plate's bevel at 92 and 7.
  for (uint16_t k = 0; k <= 4; ++k) device::drawLine(uint16_t(57 + k), 8, uint16_t(87 + k), uint16_t(12 - k), 4);
}

// The raised oval behind the clock, the sunken plate of time and date, and
// the dial with its four hour marks.
void drawClockFace() {
  // The bevel comes from three equal shapes, each a pixel apart: dark to the lower right, light to
  // the upper left, and the face last, covering all but the rims. The dial's discs below swap dark
  // and light, which makes it look sunken.
  device::fillEllipse(581, 34, 45, 25, 8);
  device::fillEllipse(579, 32, 45, 25, 15);
  device::fillEllipse(580, 33, 45, 25, 7);
  device::fillBox(559, 43, 601, 54, 14);
  drawLines({{559, 43, 559, 54}, {559, 43, 601, 43}}, 8);
  drawLines({{559, 54, 601, 54}, {601, 43, 601, 54}}, 15);
  device::fillDisc(579, 24, 15, 8);
  device::fillDisc(581, 26, 15, 15);
  device::fillDisc(580, 25, 15, 14);
  drawLines({{580, 10, 580, 14}, {580, 35, 580, 39}, {565, 25, 569, 25}, {591, 25, 595, 25}}, 8);
}

// The bar of function keys along the bottom; the keys work from the
// keyboard only, so the labels are no hot zones.
void drawFunctionKeyBar() {
  struct Key {
    uint16_t x;
    const char* name;
    const char* label;
  };
  // The table holds the German texts only marked for translation; tr looks them up when the bar is
  // drawn.
  static constexpr Key kKeys[] = {{32, "F1", platform::N_("Hilfe")},    {96, "F2", platform::N_("Setup")},
                                  {160, "F3", platform::N_("...Was?")},  {224, "F4", platform::N_("Shell")},
                                  {288, "F5", platform::N_("Novell")},   {352, "F6", platform::N_("Maus")},
                                  {416, "F7", platform::N_("Schoner")},  {480, "F8", platform::N_("System")},
                                  {544, "F9", platform::N_("Farben")},   {608, "F10", platform::N_("Ende")}};
  device::fillBox(4, 452, 636, 477, 14);
  drawLines({{4, 452, 636, 452}, {4, 452, 4, 477}}, 8);
  drawLines({{4, 477, 636, 477}, {636, 452, 636, 477}}, 15);
  device::setFont(1, 0);
  device::setTextAlign(kCentred, kBottom);
  for (const Key& key : kKeys) {
    device::setTextColour(5);
    device::drawText(key.x, 465, key.name);
    device::setTextColour(0);
    device::drawText(key.x, 476, platform::tr(key.label));
  }
}

// A program entry or a submenu, by hotkey or click; codes that match no
// entry are ignored.
void chooseEntry(uint8_t code) {
  const int p = entryForCode(sh().mainMenu, code);
  if (p < 0) return;
  // This refers into the shell's own table, which buildMainMenu replaces, so the entry must not be
  // used after that call.
  const MenuEntry& entry = sh().mainMenu.entries[size_t(p)];
  if (!entry.isSubmenu()) {
    // If the write fails, handOver has already told the user, and the menu stays open for another
    // choice.
    if (handOver(programHandoffText(entry))) leaveShell(0, FadeKind::Plain);
    return;
  }
  if (runSubmenu(entry.buttonText.data(), uint16_t(p)) == SubmenuResult::HandedOver) leaveShell(0, FadeKind::Plain);
  // Clearing the submenu's area also drops its window level and the main
  // window's.
  device::fillBox(50, 90, 606, 446, 7);
  // buildMainMenu creates the hand-off file again in the same slot, so the slot has to be free by
  // then.
  closeHandoffFile();
  buildMainMenu();
}

}  // namespace

uint8_t waitForCommand() {
  uint8_t code = 0;
  while (code == 0) code = uint8_t(toolkit::readCommand());
  // Only the low byte counts, so a command such as 0x0100 is passed over like no command at all.
  return code;
}

MenuTable loadMenuWithNotice(const char* fileName, uint16_t limit) {
  device::setTextColour(0);
  device::setTextAlign(kCentred, kBottom);
  device::setFont(1, 0);
  toolkit::openDialog(220, 220, 420, 260, 3, 0);
  device::drawText(320, 247, platform::tr("Men\x81initialisierung..."));
  // The notice stays up just as long as the load runs; closing the dialog comes before the caller
  // draws anything from the table.
  MenuTable table = loadMenu(fileName, limit);
  toolkit::closeDialog();
  return table;
}

namespace {

// The upper-case umlauts as their lower-case letters; the zone search folds
// them both ways, so a button shown pressed also acts.
uint16_t foldUmlaut(uint16_t c) {
  switch (c) {
    case 0x8E: return 0x84;  // Ä ä
    case 0x99: return 0x94;  // Ö ö
    case 0x9A: return 0x81;  // Ü ü
    default: return c;
  }
}

// Folding changes only the capitals, so the three small umlauts have to be tested by themselves:
// 0x8E becomes 0x84 and differs, but 0x84 stays as it is.
bool isUmlaut(uint8_t c) { return foldUmlaut(c) != c || c == 0x84 || c == 0x94 || c == 0x81; }

}  // namespace

int entryForCode(const MenuTable& table, uint8_t code) {
  // Ä and ä may sit on two entries (the hotkey check folds a to z only), so
  // an umlaut's own entry wins over one it folds to.
  if (isUmlaut(code)) {
    // This pass compares the unfolded codes, so with Ä on one entry and ä on another each reaches
    // its own; without it the earlier of the two would take both.
    for (uint16_t p = 0; p < table.count; ++p)
      if (uint8_t(table.entries[p].hotkey[0]) == code) return p;
  }
  uint16_t v = foldUmlaut(code);
  // Small letters become capitals: 't' (116) becomes 84. The umlaut codes start at 129 and are not
  // touched by this.
  if (v >= 97 && v <= 127) v -= 32;
  for (uint16_t p = 0; p < table.count; ++p) {
    // The cast keeps an umlaut in 0..255; where char is signed, 0x84 would otherwise widen to
    // 0xFF84 and match nothing.
    const uint16_t hotkey = foldUmlaut(uint8_t(table.entries[p].hotkey[0]));
    // With v = 84 both 'T' (84) and 't' (84 + 32 = 116) match, and the first entry in the table
    // wins. The limit of 64 keeps digits apart from letters: '5' is 53, and 53 + 32 = 85 would
    // otherwise choose 'U'.
    if (hotkey == v || (v >= 64 && hotkey == v + 32)) return p;
  }
  return -1;
}

void drawEntryRow(const MenuEntry& entry, uint16_t x, uint16_t y0, const char* shownText) {
  const uint8_t hotkey = uint8_t(entry.hotkey[0]);
  std::string label = entry.buttonText.data();
  if (entry.isSubmenu()) label += " >>";

  device::setFont(1, 0);
  device::setTextAlign(kCentred, kCentred);
  toolkit::drawButton(x, y0, uint16_t(x + 100), uint16_t(y0 + 30), 7, hotkey);
  device::drawText(uint16_t(x + 50), uint16_t(y0 + 15), label.c_str());
  char underline[20];
  // Label and underline are both centred on x + 50, so the underline is made from the finished
  // label, with its " >>"; made from the bare text it would not line up. It is skipped if it holds
  // no underscore.
  toolkit::underlineFor(label.c_str(), hotkey, underline);
  if (std::strchr(underline, '_')) device::drawText(uint16_t(x + 50), uint16_t(y0 + 16), underline);

  toolkit::openWindow(uint16_t(x + 110), y0, uint16_t(x + 400), uint16_t(y0 + 30), 7, 0);
  // The alignment stays at left after the row, which is why the button part sets it to centred
  // again for the next one.
  device::setTextAlign(kLeft, kCentred);
  device::drawText(uint16_t(x + 120), uint16_t(y0 + 15), shownText);
}

void drawMainScreen() {
  toolkit::openBaseWindow();
  // The screen is dark from here until fadeIn, so the picture appears complete. The time, date and
  // hands come after drawClockFace because its filled shapes would paint over them.
  device::blackOut();
  toolkit::openWindow(0, 0, 640, 480, 7, 1);
  drawHeaderAndDisk();
  drawTitleTexts();
  drawNetworkLogo();
  drawClockFace();
  toolkit::showTime(580, 53, 0, 14);
  toolkit::showDate(580, 69, 0, 14);
  toolkit::showAnalogClock(580, 25, 15, 4, 14);
  drawFunctionKeyBar();
  device::fadeIn();
}

void buildMainMenu() {
  sh().mainMenu = loadMenuWithNotice("hmenue.ini", 7);
  const MenuTable& menu = sh().mainMenu;

  toolkit::openWindow(40, 80, 600, 440, 7, 1);
  toolkit::drawTitle(1, 15, platform::tr("*** Hauptmen\x81 ***"));
  toolkit::textButton(0, 2, 7, 0, platform::tr("Zur\x81" "ck zu DOS"), 'Z');
  toolkit::textButton(1, 1, 7, 0, platform::tr("Hilfe"), 'H');
  for (uint16_t p = 0; p < menu.count; ++p) {
    const MenuEntry& entry = menu.entries[p];
    // Rows are 40 pixels apart and 30 high: with seven entries the last one starts at 120 + 40 * 6
    // = 360 and ends at 390, above the window's lower edge at 440.
    drawEntryRow(entry, 100, uint16_t(120 + 40 * p), entry.extraText.data());
  }
  openHandoffFile();
}

int runShell() {
  startUp();
  clearMenuLeftovers();
  markOuterBatch();
  drawMainScreen();
  buildMainMenu();
  for (;;) {
    const uint8_t code = waitForCommand();
    switch (code) {
      // confirmExit returns Enter without asking when no network was found or a dialog is already
      // open, so the program then leaves at once.
      case 'z':
      case toolkit::command::kExit:
        // "a", "A" and Esc stay in the menu.
        if (confirmExit() == device::key::kEnter) leaveShell(1, FadeKind::Stretch);
        break;
      case 'h':
      case toolkit::command::kHelp:
        showHelp();
        break;
      case toolkit::command::kDosShell:
        // On a locked station the DOS shell and the setup command are dropped without a message.
        if (device::stationLocked()) break;
        if (handOver(shellHandoffText())) leaveShell(0, FadeKind::Plain);
        break;
      case toolkit::command::kLastDosScreen:
        showLastDosScreen(100, 100, 540, 380, 7);
        break;
      case toolkit::command::kSetup:
        if (device::stationLocked()) break;
        runSetupEditor(nullptr, kMainMenuIndex);
        // The menu is read again from hmenue.ini whatever the editor did, so rows and hotkeys
        // match the file. The slot is closed first, as after a submenu.
        closeHandoffFile();
        buildMainMenu();
        break;
      default:
        // Hotkeys are looked up last, so 'z', 'h' and the fixed commands take precedence over a
        // menu entry with the same code.
        chooseEntry(code);
        break;
    }
  }
}

}  // namespace tarvo::shell
