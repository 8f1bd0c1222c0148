// The four user settings of TARVO.INI, one byte each on disk.
#pragma once

#include <cstdint>

namespace tarvo::utilities {

// Until TARVO.INI is loaded the record holds the values that replace
// settings out of range.
struct SettingsRecord {
  uint16_t idleMinutes = 1;   // 1..10, else 1
  uint16_t saverType = 1;     // 1..5, else 1
  uint16_t mouseRatioH = 8;   // mickeys per 8 pixels, 1..50, else 8
  uint16_t mouseRatioV = 16;  // 1..50, else 16
};

// A byte widened with its sign; kept when, read as unsigned, it lies in
// low..high, else the replacement. Bytes from 0x80 up are always replaced.
uint16_t validateSetting(uint8_t byte, uint16_t low, uint16_t high, uint16_t replacement);

// At start-up: all four bytes from slot 2, the file closed and read-only
// again, then the two ratios to the mouse driver.
void loadSettings();

// The settings windows' pairs on slot 0: bytes 0 and 1 (idle time, saver
// type) or 2 and 3 (mouse ratios). A load opens TARVO.INI in slot 0 and
// leaves it open for the window's lifetime; a save writes the low bytes of
// the two fields at the same offset. A read that delivers fewer bytes (the
// file vanished or shrank) validates what the read buffer held before: the
// settings in use. A save is true when both bytes were written.
void loadSaverSettings();
bool saveSaverSettings();
void loadMouseSettings();
bool saveMouseSettings();
// The end of a settings window's cycle: slot 0 closed, TARVO.INI read-only.
void closeSettingsSlot();
// How a utility window that saves leaves: a save that did not complete is
// reported once the window is down, then the caller's drawing state of
// `drawStateSlot` comes back (see toolkit::leaveUtilityWindow).
void leaveSettingsWindow(uint16_t drawStateSlot, bool saved);

// A settings window over one pair of TARVO.INI: how it loads, saves, draws
// and runs (true for OK), and the pair's two fields.
struct SettingsWindow {
  void (*load)();
  bool (*save)();
  void (*draw)();
  bool (*run)();
  uint16_t SettingsRecord::*first;
  uint16_t SettingsRecord::*second;
  uint16_t drawStateSlot;
};
// Its whole cycle: the pair loaded and the window drawn under the busy
// pointer and run; OK saves the pair, whose values hold for this run even
// when the write fails; "Abbruch" returns to the values read at opening.
void runSettingsWindow(const SettingsWindow& window);

}  // namespace tarvo::utilities
