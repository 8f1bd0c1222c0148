/*
 * Passes the next command to the outer batch file through HMTMP.BAT and ends the program.
 * openHandoffFile puts the empty file in a fixed slot, where it stays open until closeHandoffFile.
 * handOver then fills it with one of the two prepared texts and reports failure on the screen, so
 * that a caller goes on to leaveShell only after a complete write.
 */
#include "shell/handoff.h"

#include <algorithm>
#include <cstring>

#include "device/device.h"
#include "device/fileslots.h"
#include "device/palette.h"
#include "platform/dos.h"
#include "shell/startup.h"
#include "toolkit/widgets.h"
#include "platform/messages.h"

namespace tarvo::shell {

namespace {

constexpr char kOuterBatch[] = "HMENUE.BAT";
constexpr char kHandoffFile[] = "HMTMP.BAT";
constexpr uint16_t kHandoffSlot = 3;
constexpr char kLineEnd[] = "\r\n";

}  // namespace

void markOuterBatch() { device::fileSetAttributes(kOuterBatch, 1, 0, 0); }

void openHandoffFile() {
  if (device::fileCreate(kHandoffFile, kHandoffSlot) == 0) return;
  device::fileRemove(kHandoffFile);
  device::fileCreate(kHandoffFile, kHandoffSlot);
}

bool writeHandoff(const std::string& text) {
  const uint16_t length = uint16_t(std::min<size_t>(text.size(), UINT16_MAX));
  if (device::fileWrite(kHandoffSlot, 0, length, text.data()) == device::fileresult::kSuccess) return true;
  // The outer batch file must never run a cut-off command line: a write
  // that did not complete leaves the file empty (a DOS write of 0 bytes
  // cuts the file at the position).
  device::rawWrite(kHandoffSlot, 0, 0, nullptr);
  return false;
}

bool handOver(const std::string& text) {
  if (writeHandoff(text)) return true;
  toolkit::showMessage(155, 225, 485, 255, 166, 240, platform::tr("HMTMP.BAT kann nicht geschrieben werden!"));
  return false;
}

void closeHandoffFile() { device::fileClose(kHandoffSlot); }

std::string programHandoffText(const MenuEntry& entry) {
  // strnlen stops at the end of the array, so a batch text that fills its field without a
  // terminating zero is still read within bounds.
  return std::string(entry.batchText.data(), strnlen(entry.batchText.data(), entry.batchText.size())) + kLineEnd;
}

std::string shellHandoffText() {
  return std::string("@echo off") + kLineEnd +
         "echo " + platform::tr("======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======") + kLineEnd +
         "COMMAND.COM" + kLineEnd;
}

void leaveShell(int exitCode, FadeKind fade) {
  // The hand-off text has to be written before this call, since the slot is closed here and the
  // function does not return.
  closeHandoffFile();
  if (fade == FadeKind::Stretch) {
    device::stretchFadeOut();
  } else {
    device::fadeOut();
  }
  shutDown();
  device::pc().dos().exit(uint8_t(exitCode));
}

}  // namespace tarvo::shell
