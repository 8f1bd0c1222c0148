#include "shell/setupeditor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device/draw.h"
#include "device/keyboard.h"
#include "device/text.h"
#include "platform/messages.h"
#include "shell/dialogs.h"
#include "shell/mainscreen.h"
#include "shell/textedit.h"
#include "toolkit/buttonstates.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"

namespace tarvo::shell {

namespace {

using namespace device::align;

constexpr uint16_t kMultiLine = 2;
constexpr const char* kDelete = platform::N_("L\x94schen");
constexpr const char* kAdd = platform::N_("Hinzuf\x81gen");
constexpr const char* kBatchLabel = platform::N_("Batchinhalt...");
constexpr const char* kPreviousLabel = platform::N_("<< vorheriges");
constexpr const char* kNextLabel = platform::N_("n\x84" "chstes >>");

// The five messages of the editor and the sixth for a failed save.
void showWideMessage(const char* text) { toolkit::showMessage(155, 225, 485, 255, 166, 240, text); }
void showNarrowMessage(const char* text) { toolkit::showMessage(180, 225, 460, 255, 190, 240, text); }

bool isEmpty(const char* text) { return text[0] == 0; }

// Folds a..z and nothing else: 'k' (107) becomes 'K' (75), while umlaut bytes such as 0x81 stay as
// they are and compare exactly.
uint8_t foldLetter(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

struct Editor {
  bool mainMenu = true;
  uint16_t limit = 8;  // one more than the menu can hold
  std::string fileName;
  MenuTable table;
  // Goes to the loader and later to saveMenu. Adding and deleting entries leave it alone, so it
  // must not be used as the present number of entries, which is table.count.
  uint16_t loadedCount = 0;
  // Counted from 0; the form shows it plus one.
  uint16_t current = 0;

  MenuEntry& entry() { return table.entries[current]; }
  // A limit of 8 gives 7 main menu entries, a limit of 7 gives 6 submenu entries.
  uint16_t capacity() const { return uint16_t(limit - 1); }
};

// False when the menu could not be read: the editor must not save over it.
bool loadForEditing(Editor& e) {
  device::setTextColour(0);
  device::setTextAlign(kCentred, kBottom);
  device::setFont(1, 0);
  toolkit::openDialog(220, 220, 420, 260, 3, 0);
  device::drawText(320, 247, platform::tr("Men\x81initialisierung..."));
  uint16_t failure = 0;
  e.table = loadMenuForEditing(e.fileName.c_str(), e.limit, e.loadedCount, &failure);
  toolkit::closeDialog();
  return failure == 0;
}

// A label centred on (x, y) with the underline of its hotkey, in `colour`.
void drawLabel(uint16_t x, uint16_t y, const char* label, const char* underline, uint8_t hotkey,
               uint16_t colour = 0) {
  const char* shown = platform::tr(label);
  char line[20];
  device::setTextColour(colour);
  device::drawText(x, y, shown);
  device::drawText(x, y, toolkit::underlineOf(label, shown, underline, hotkey, line));
}

// Called for the form and again for each redraw, where the fresh boxes wipe the previous entry's
// texts.
void drawValueBoxes() {
  toolkit::drawValueBox(225, 145, 325, 165);
  toolkit::drawValueBox(225, 175, 245, 195);
  toolkit::drawValueBox(225, 205, 525, 225);
}

// The two kind buttons' round marks, empty.
void drawKindRings() {
  device::drawCircle(260, 290, 6, 0);
  device::drawCircle(260, 315, 6, 0);
}

void drawForm(const Editor& e, const char* name) {
  toolkit::openWindow(100, 110, 540, 400, 7, 1);
  const std::string title = e.mainMenu ? std::string(platform::tr("*** Setup Hauptmen\x81 ***"))
                                       : platform::trFill("*** Setup Untermen\x81 %s ***", name);
  toolkit::drawTitle(4, 15, title.c_str());
  toolkit::textButton(0, 1, 7, 0, platform::tr("Abbruch"), 'A');
  toolkit::okButton(7, 0);
  toolkit::textButton(2, 1, 7, 0, platform::tr(kDelete), 'L');
  toolkit::textButton(3, 2, 7, 0, platform::tr(kAdd), 'f');

  device::setFont(1, 0);
  device::setTextAlign(kCentred, kCentred);
  device::setTextColour(0);
  toolkit::drawButton(205, 335, 315, 355, 7, 'v');
  drawLabel(260, 345, kPreviousLabel, "   _         ", 'v');
  toolkit::drawButton(325, 335, 435, 355, 7, 'n');
  drawLabel(380, 345, kNextLabel, "_          ", 'n');
  toolkit::drawButton(120, 145, 220, 165, 7, 'B');
  toolkit::drawButton(120, 175, 220, 195, 7, 'k');
  toolkit::drawButton(120, 205, 220, 225, 7, 't');
  toolkit::drawButton(120, 235, 240, 255, 7, 'i');
  drawLabel(170, 155, platform::N_("Buttontext:"), "_          ", 'B');
  drawLabel(170, 185, platform::N_("Hotkey    :"), "   _       ", 'k');
  drawLabel(170, 215, platform::N_("Zusatztext:"), "      _    ", 't');
  drawLabel(180, 245, kBatchLabel, "     _        ", 'i');
  drawValueBoxes();
  device::drawFrame(110, 140, 530, 330, 0);
  device::drawFrame(109, 139, 531, 331, 0);
  device::drawLine(110, 270, 530, 270, 0);

  if (e.mainMenu) {
    drawKindRings();
    toolkit::drawButton(270, 280, 370, 300, 7, 'P');
    toolkit::drawButton(270, 305, 370, 325, 7, 'U');
    drawLabel(320, 290, platform::N_("Programm"), "_       ", 'P');
    drawLabel(320, 315, platform::N_("Untermen\x81"), "_        ", 'U');
  } else {
    device::drawText(320, 290, platform::tr("keine Untermen\x81's weiter m\x94glich..."));
    device::drawText(320, 305, platform::tr("...im Untermen\x81 nur Programmaufrufe"));
  }
}

// A zone and its label switched on or off together; off shows grey.
void switchZone(uint8_t key, bool on, uint16_t x, uint16_t y, const char* label, const char* underline) {
  if (on) {
    toolkit::enableZone(key);
  } else {
    toolkit::disableZone(key);
  }
  drawLabel(x, y, label, underline, key, on ? 0 : 8);
}

void showEntry(Editor& e) {
  const MenuEntry& entry = e.entry();
  device::setTextAlign(kCentred, kCentred);
  drawValueBoxes();

  if (e.mainMenu) {
    device::fillBox(252, 282, 268, 323, 7);
    drawKindRings();
    const uint16_t y = entry.isSubmenu() ? 315 : 290;
    for (uint16_t r = 3; r >= 1; --r) device::drawCircle(260, y, r, 0);
  }

  device::fillBox(480, 155, 520, 195, 7);
  device::setTextColour(5);
  device::setFont(2, 2);
  char number[8];
  std::snprintf(number, sizeof number, "%u", unsigned(e.current + 1));
  device::drawText(500, 175, number);

  device::setTextColour(0);
  device::setFont(1, 0);
  device::setTextAlign(kLeft, kCentred);
  device::drawText(230, 155, entry.buttonText.data());
  device::drawText(230, 185, entry.hotkey.data());
  device::drawText(230, 215, entry.extraText.data());

  device::setTextAlign(kCentred, kCentred);
  switchZone('i', !entry.isSubmenu(), 180, 245, kBatchLabel, "     _        ");
  switchZone('v', e.current > 0, 260, 345, kPreviousLabel, "   _         ");
  switchZone('n', e.current + 1 < e.table.count, 380, 345, kNextLabel, "_          ");
  if (e.table.count > 1) {
    toolkit::enableButton(platform::tr(kDelete), 'L');
  } else {
    toolkit::disableButton(platform::tr(kDelete), 'L');
  }
  if (e.table.count < e.capacity()) {
    toolkit::enableButton(platform::tr(kAdd), 'f');
  } else {
    toolkit::disableButton(platform::tr(kAdd), 'f');
  }
}

void editButtonText(MenuEntry& entry) {
  editText(entry.buttonText.data(), 8, kSingleLine);
  while (isEmpty(entry.buttonText.data())) {
    showNarrowMessage(platform::tr("Buttontext ohne Inhalt!"));
    editText(entry.buttonText.data(), 8, kSingleLine);
  }
}

// The user leaves the field with a hotkey that passes or with the one it
// had before.
void editHotkey(Editor& e) {
  MenuEntry& entry = e.entry();
  const auto before = entry.hotkey;
  for (;;) {
    editText(entry.hotkey.data(), 1, kSingleLine);
    const HotkeyVerdict verdict = checkHotkey(e.table, e.current);
    if (verdict == HotkeyVerdict::Accepted) return;
    showWideMessage(verdict == HotkeyVerdict::InUse ? platform::tr("Hotkey wird bereits woanders verwendet!")
                                                    : platform::tr("Hotkey kommt nicht im Buttontext vor!"));
    entry.hotkey = before;
  }
}

// Closes the gap and keeps the position on an existing entry. With 4 entries and current 1,
// entries 2 and 3 move to 1 and 2, slot 3 is reset, and the former entry 2 is shown. With 3
// entries and current 2, the last is reset and current becomes 1. A single entry stays as it is.
void deleteEntry(Editor& e) {
  MenuTable& t = e.table;
  if (e.current + 1 < t.count) {
    for (uint16_t p = e.current; p + 1 < t.count; ++p) t.entries[p] = t.entries[p + 1];
    t.entries[--t.count] = MenuEntry{};
    return;
  }
  if (e.current > 0) --e.current;
  if (t.count > 1) t.entries[--t.count] = MenuEntry{};
}

void addEntry(Editor& e) {
  MenuTable& t = e.table;
  if (t.count >= e.capacity()) {
    showNarrowMessage(platform::tr("Kein weiterer Men\x81punkt m\x94glich!"));
    return;
  }
  e.current = t.count;
  t.entries[t.count++] = MenuEntry{};
}

// The message that names the empty field `name` of findMissingField.
const char* missingFieldMessage(const char* name) {
  static constexpr const char* kMessages[] = {platform::N_("   Button ohne Inhalt!"), platform::N_("   Hotkey ohne Inhalt!"),
                                              platform::N_(" Textfeld ohne Inhalt!"), platform::N_("Batchfeld ohne Inhalt!")};
  for (const char* message : kMessages)
    if (std::strncmp(message, name, std::strlen(name)) == 0) return platform::tr(message);
  return "";
}

// True when the menu was saved. A field left empty moves the editor to its
// entry; a save that fails keeps everything as the user left it.
bool trySave(Editor& e) {
  const MissingField missing = findMissingField(e.table);
  if (missing.entry < e.table.count) {
    showNarrowMessage(missingFieldMessage(missing.name));
    e.current = missing.entry;
    return false;
  }
  MenuTable written = e.table;  // saving makes a submenu's entries programs
  if (saveMenu(written, e.fileName.c_str(), e.mainMenu, e.loadedCount) == 0) return true;
  toolkit::showSaveFailure();
  return false;
}

}  // namespace

HotkeyVerdict checkHotkey(const MenuTable& table, uint16_t position) {
  const MenuEntry& entry = table.entries[position];
  const uint8_t hotkey = uint8_t(entry.hotkey[0]);
  if (hotkey == 0) return HotkeyVerdict::Accepted;
  // The help button's letter and the exit or back button's.
  if (hotkey == 'H' || hotkey == 'h' || hotkey == 'Z' || hotkey == 'z') return HotkeyVerdict::InUse;
  HotkeyVerdict verdict = HotkeyVerdict::Accepted;
  // The verdict is not returned at once, because the text check below may replace it: with the
  // text "Word", w gives NotInText even if another entry uses W.
  if (table.count > 1) {
    for (uint16_t p = 0; p < table.count; ++p) {
      // Entries without a hotkey hold 0 and cannot match, as an empty hotkey has already returned
      // above.
      if (p != position && foldLetter(uint8_t(table.entries[p].hotkey[0])) == foldLetter(hotkey))
        verdict = HotkeyVerdict::InUse;
    }
  }
  // The search stops at the terminator, so bytes left behind it do not count as button text.
  if (!std::memchr(entry.buttonText.data(), hotkey, std::strlen(entry.buttonText.data())))
    verdict = HotkeyVerdict::NotInText;
  return verdict;
}

MissingField findMissingField(const MenuTable& table) {
  for (uint16_t p = 0; p < table.count; ++p) {
    const MenuEntry& entry = table.entries[p];
    if (isEmpty(entry.buttonText.data())) return {p, "   Button"};
    if (isEmpty(entry.hotkey.data())) return {p, "   Hotkey"};
    if (isEmpty(entry.extraText.data())) return {p, " Textfeld"};
    if (!entry.isSubmenu() && isEmpty(entry.batchText.data())) return {p, "Batchfeld"};
  }
  return {table.count, ""};
}

void runSetupEditor(const char* name, uint16_t menuIndex) {
  Editor e;
  e.mainMenu = menuIndex > 6;
  e.limit = e.mainMenu ? 8 : 7;
  e.fileName = e.mainMenu ? std::string("HMENUE.INI") : submenuFileName(menuIndex);
  if (!loadForEditing(e)) {
    toolkit::showReadFailure();
    return;
  }
  drawForm(e, name ? name : "");

  for (;;) {
    showEntry(e);
    const uint8_t code = waitForCommand();
    switch (code) {
      case 'h':
      case 'H': showHelp(); break;
      case 'a':
      case 'A':
      case device::key::kEsc: return;
      case 'p':
      case 'P':
        if (e.mainMenu) e.entry().kind = uint16_t(EntryKind::Program);
        break;
      case 'u':
      case 'U':
        if (e.mainMenu) e.entry().kind = uint16_t(EntryKind::Submenu);
        break;
      case 'b':
      case 'B': editButtonText(e.entry()); break;
      case 'k':
      case 'K': editHotkey(e); break;
      case 't':
      case 'T': editText(e.entry().extraText.data(), kExtraWidth, kSingleLine); break;
      case 'i':
      case 'I': editText(e.entry().batchText.data(), kBatchWidth, kMultiLine); break;
      case device::key::kEnter:
        if (trySave(e)) return;
        break;
      case 'l':
      case 'L': deleteEntry(e); break;
      case 'f':
      case 'F': addEntry(e); break;
      case 'v':
      case 'V':
        if (e.current > 0) --e.current;
        break;
      case 'n':
      case 'N':
        if (e.current + 1 < e.table.count) ++e.current;
        break;
      default: break;  // F2, F3, F4, F10 and other keys
    }
  }
}

}  // namespace tarvo::shell
