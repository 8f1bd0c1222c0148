/*
 * Keeps the saver and mouse settings in a four-byte file and runs the frame their windows share.
 * Bytes pass through validation into the record on loading and are taken from it on saving. A
 * window's load leaves the file slot open for its save, and closeSettingsSlot ends that span;
 * start-up loading uses a slot of its own and closes it at once.
 */
#include "utilities/settings.h"

#include "device/fileslots.h"
#include "device/mouse.h"
#include "toolkit/input.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "utilities/utilities.h"

namespace tarvo::utilities {

namespace {

constexpr char kSettingsFile[] = "TARVO.INI";
constexpr uint16_t kStartUpSlot = 2;
constexpr uint16_t kWindowSlot = 0;
constexpr uint16_t kReadOnly = 1;
// A pair's offset is both its place in the file and its index in the four-byte buffers: idle
// minutes and saver type at 0 and 1, horizontal and vertical ratio at 2 and 3.
constexpr uint32_t kSaverPair = 0;
constexpr uint32_t kMousePair = 2;

SettingsRecord& settings() { return util().settings; }

void takeSaverPair(const uint8_t* bytes) {
  settings().idleMinutes = validateSetting(bytes[0], 1, 10, 1);
  settings().saverType = validateSetting(bytes[1], 1, 5, 1);
}

void takeMousePair(const uint8_t* bytes) {
  settings().mouseRatioH = validateSetting(bytes[0], 1, 50, 8);
  settings().mouseRatioV = validateSetting(bytes[1], 1, 50, 16);
}

void currentBytes(uint8_t (&bytes)[4]) {
  bytes[0] = uint8_t(settings().idleMinutes);
  bytes[1] = uint8_t(settings().saverType);
  bytes[2] = uint8_t(settings().mouseRatioH);
  bytes[3] = uint8_t(settings().mouseRatioV);
}

void loadPair(uint32_t offset) {
  uint8_t bytes[4];
  // Filled beforehand so that a byte the read does not overwrite still holds the value in effect.
  currentBytes(bytes);
  device::rawOpen(kSettingsFile, kWindowSlot);
  device::rawRead(kWindowSlot, offset, 2, bytes + offset);
  if (offset == kSaverPair) {
    takeSaverPair(bytes);
  } else {
    takeMousePair(bytes + kMousePair);
  }
}

bool savePair(uint32_t offset) {
  uint8_t bytes[4];
  currentBytes(bytes);
  // A settings file that vanished while the shell ran was created empty on
  // opening: two bytes alone would leave it short, and short it stops every
  // later start. It gets all four.
  uint8_t present[4];
  if (device::rawRead(kWindowSlot, 0, 4, present) == device::fileresult::kShort)
    return device::rawWrite(kWindowSlot, 0, 4, bytes) == device::fileresult::kSuccess;
  return device::rawWrite(kWindowSlot, offset, 2, bytes + offset) == device::fileresult::kSuccess;
}

}  // namespace

// The byte is taken as signed and then widened, so 200 becomes -56 and then 65480, above the upper
// limit, and yields the replacement. A 0 fails the lower limit of 1 in the same way.
uint16_t validateSetting(uint8_t byte, uint16_t low, uint16_t high, uint16_t replacement) {
  const uint16_t widened = uint16_t(int16_t(int8_t(byte)));
  return widened < low || widened > high ? replacement : widened;
}

void loadSettings() {
  uint8_t bytes[4];
  currentBytes(bytes);
  device::rawOpen(kSettingsFile, kStartUpSlot);
  device::rawRead(kStartUpSlot, 0, 4, bytes);
  device::rawClose(kStartUpSlot);
  device::rawSetAttributes(kSettingsFile, kReadOnly);
  takeSaverPair(bytes);
  takeMousePair(bytes + kMousePair);
  device::setMouseRatio(settings().mouseRatioH, settings().mouseRatioV);
}

void loadSaverSettings() { loadPair(kSaverPair); }
bool saveSaverSettings() { return savePair(kSaverPair); }
void loadMouseSettings() { loadPair(kMousePair); }
bool saveMouseSettings() { return savePair(kMousePair); }

void closeSettingsSlot() {
  device::rawClose(kWindowSlot);
  device::rawSetAttributes(kSettingsFile, kReadOnly);
}

void runSettingsWindow(const SettingsWindow& window) {
  SettingsRecord& s = settings();
  device::setBusyPointer();
  window.load();
  // The load has validated the bytes, so their low bytes are the values the
  // file's bytes stand for.
  uint8_t kept[2] = {uint8_t(s.*window.first), uint8_t(s.*window.second)};
  window.draw();
  device::setNormalPointer();

  bool saved = true;
  // False means cancel: kept still holds the loaded pair, which then overwrites the trial values.
  // After true the new pair is kept even if the save failed, so it stays in effect for this run.
  if (window.run()) {
    device::setBusyPointer();
    saved = window.save();
    device::setNormalPointer();
    kept[0] = uint8_t(s.*window.first);
    kept[1] = uint8_t(s.*window.second);
  }
  s.*window.first = kept[0];
  s.*window.second = kept[1];
  // The slot was opened by window.load and must stay open until the save is done.
  closeSettingsSlot();
  leaveSettingsWindow(window.drawStateSlot, saved);
}

void leaveSettingsWindow(uint16_t drawStateSlot, bool saved) {
  // The message is a dialog of its own, so the window's comes down first.
  if (!saved) {
    toolkit::closeDialog();
    toolkit::showSaveFailure();
  }
  toolkit::leaveUtilityWindow(drawStateSlot);
}

}  // namespace tarvo::utilities
