#include "shell/menucommit.h"

#include <array>
#include <optional>
#include <string_view>

#include "device/device.h"
#include "device/fileslots.h"
#include "platform/dos.h"
#include "platform/dosfiles.h"
#include "platform/machine.h"

namespace tarvo::shell {

namespace {

constexpr uint16_t kRecordSlot = 2;
constexpr char kEnd[] = "END";
// Eight lines of at most "R UNTER0.INI" and the end line.
constexpr uint16_t kLongestRecord = 8 * 14 + 5;

const std::array<std::string, 8> kMenuFiles = {"HMENUE.INI", "UNTER0.INI", "UNTER1.INI", "UNTER2.INI",
                                               "UNTER3.INI", "UNTER4.INI", "UNTER5.INI", "UNTER6.INI"};

bool isMenuFile(std::string_view name) {
  for (const std::string& m : kMenuFiles)
    if (name == m) return true;
  return false;
}

std::optional<uint16_t> attributesOf(const std::string& name) {
  uint16_t attributes = 0;
  if (device::pc().dos().getAttributes(name, attributes) != 0) return std::nullopt;
  return attributes;
}

bool exists(const std::string& name) { return device::fileExists(name); }

void removeIfThere(const std::string& name) {
  if (exists(name)) device::fileRemove(name);
}

using Step = MenuCommitStep;

// The steps of the record in place; nullopt when there is none or it is not
// a whole record of menu files (a record is only ever read, never trusted to
// name other files).
std::optional<std::vector<Step>> readRecord() {
  if (!exists(kCommitRecordFile)) return std::nullopt;
  std::array<char, kLongestRecord + 1> bytes{};
  device::fileOpen(kCommitRecordFile, kRecordSlot);
  const uint16_t read = device::fileRead(kRecordSlot, 0, kLongestRecord, bytes.data());
  device::fileClose(kRecordSlot);
  if (read != device::fileresult::kSuccess && read != device::fileresult::kShort) return std::nullopt;
  std::vector<Step> steps;
  std::string_view text(bytes.data());
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    if (line == kEnd) return text.empty() ? std::optional(steps) : std::nullopt;
    if (line.size() < 3 || (line[0] != 'R' && line[0] != 'D') || line[1] != ' ' || !isMenuFile(line.substr(2)))
      return std::nullopt;
    steps.push_back({line[0] == 'R', std::string(line.substr(2))});
  }
  return std::nullopt;
}

// Carries the steps out; each may have been done already by a run that was
// cut. 0, or the code of the first step that failed.
uint16_t carryOut(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const std::string scratch = scratchNameOf(s.file);
    if (s.replaces && !exists(scratch)) continue;  // done
    if (exists(s.file))
      if (uint16_t result = device::fileRemove(s.file)) return result;
    if (s.replaces)
      if (uint16_t result = device::fileRename(scratch, s.file)) return result;
  }
  return device::fileRemove(kCommitRecordFile);
}

}  // namespace

std::string scratchNameOf(const std::string& menuFile) {
  return menuFile.substr(0, menuFile.find('.') + 1) + "$$$";
}

void MenuCommit::replace(const std::string& menuFile) { steps_.push_back({true, menuFile}); }

void MenuCommit::remove(const std::string& menuFile) { steps_.push_back({false, menuFile}); }

void MenuCommit::abandon() const {
  for (const MenuCommitStep& s : steps_)
    if (s.replaces) removeIfThere(scratchNameOf(s.file));
  removeIfThere(kCommitDraftFile);
}

uint16_t MenuCommit::commit() {
  // A menu file that cannot be replaced stops the save before it happens.
  for (const Step& s : steps_) {
    const std::optional<uint16_t> attributes = attributesOf(s.file);
    if (attributes && (*attributes & platform::DosFiles::kDirectory)) {
      failedFile_ = s.file;
      abandon();
      return platform::DosFiles::kAccessDenied;
    }
  }
  std::string record;
  for (const Step& s : steps_) record += (s.replaces ? "R " : "D ") + s.file + "\r\n";
  record += std::string(kEnd) + "\r\n";
  failedFile_ = kCommitDraftFile;
  uint16_t result = device::fileCreate(kCommitDraftFile, kRecordSlot);
  if (result == 0) result = device::fileWrite(kRecordSlot, 0, uint16_t(record.size()), record.data());
  const uint16_t closed = device::fileClose(kRecordSlot);
  if (result == 0) result = closed;
  if (result == 0) {
    failedFile_ = kCommitRecordFile;
    result = device::fileRename(kCommitDraftFile, kCommitRecordFile);
  }
  if (result != 0) {
    abandon();
    return result;
  }
  failedFile_.clear();
  // Saved. A step that fails now is tried once more here, and else by the
  // next reader.
  if (carryOut(steps_) != 0) carryOut(steps_);
  return device::fileresult::kSuccess;
}

void settleMenuFiles() {
  if (!exists(kCommitRecordFile)) return;
  platform::Machine::ExitHold hold(device::pc());
  if (const std::optional<std::vector<Step>> steps = readRecord())
    carryOut(*steps);
  else
    device::fileRemove(kCommitRecordFile);  // not one of ours: nothing was done after it
}

void clearMenuLeftovers() {
  settleMenuFiles();
  if (exists(kCommitRecordFile)) return;  // still to be completed: its scratch files are needed
  removeIfThere(kCommitDraftFile);
  for (const std::string& file : kMenuFiles) {
    removeIfThere(scratchNameOf(file));
    const std::string parked = file.substr(0, file.find('.') + 1) + "$$O";
    if (exists(file)) removeIfThere(parked);
  }
}

}  // namespace tarvo::shell
