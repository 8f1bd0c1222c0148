#include "shell/menufiles.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/fileslots.h"
#include "platform/dosfiles.h"
#include "platform/machine.h"
#include "shell/menucommit.h"

namespace tarvo::shell {

namespace {

constexpr uint16_t kMenuSlot = 2;
constexpr uint16_t kNoSubmenu = 9;

constexpr uint16_t kSubmenuPositions = 7;
constexpr uint16_t kCopySlot = 4;

uint32_t recordOffset(uint16_t position, uint16_t fieldOffset) {
  return uint32_t(kRecordSize) * position + fieldOffset;
}

uint16_t tableLimit(uint16_t limit) { return std::min<uint16_t>(limit, MenuTable{}.entries.size()); }

// The fields of record p go into an entry that starts all zero, so bytes
// beyond the end of the file stay NUL; the in-memory fields are one byte
// wider than the file's, so every text stays terminated.

// A read's result as a failure to remember: the end of the file is none.
void noteFailure(uint16_t result, uint16_t& failure) {
  if (result != device::fileresult::kSuccess && result != device::fileresult::kShort && failure == 0)
    failure = result;
}

// The button text; false when the read was not complete.
bool readButtonText(MenuEntry& entry, uint16_t position, uint16_t& failure) {
  const uint16_t result =
      device::fileRead(kMenuSlot, recordOffset(position, kButtonOffset), kButtonWidth, entry.buttonText.data());
  noteFailure(result, failure);
  return result == device::fileresult::kSuccess;
}

void readOtherFields(MenuEntry& entry, uint16_t position, uint16_t& failure) {
  uint8_t kind[kKindWidth] = {};
  struct Field {
    uint16_t offset, width;
    void* bytes;
  };
  const Field fields[] = {{kHotkeyOffset, kHotkeyWidth, entry.hotkey.data()},
                          {kExtraOffset, kExtraWidth, entry.extraText.data()},
                          {kKindOffset, kKindWidth, kind},
                          {kBatchOffset, kBatchWidth, entry.batchText.data()}};
  for (const Field& f : fields)
    noteFailure(device::fileRead(kMenuSlot, recordOffset(position, f.offset), f.width, f.bytes), failure);
  entry.kind = uint16_t(kind[0] | kind[1] << 8);
}

// Records from the start of the file into a fresh table until one is not
// complete or `limit` are read; the number of complete ones. `failure`: the
// code of an open or read that failed (not the file's end), else 0.
uint16_t readRecords(MenuTable& table, const char* fileName, uint16_t limit, uint16_t& failure) {
  settleMenuFiles();
  failure = device::fileOpen(fileName, kMenuSlot);
  uint16_t complete = 0;
  while (failure == 0 && complete < tableLimit(limit) && readButtonText(table.entries[complete], complete, failure)) {
    readOtherFields(table.entries[complete], complete, failure);
    if (failure) {  // an entry not read whole is not shown, nor run
      table.entries[complete] = MenuEntry{};
      break;
    }
    ++complete;
  }
  device::fileClose(kMenuSlot);
  return complete;
}

// Every field at its full width, straight from memory; the first failing
// write ends the record.
uint16_t writeRecord(const MenuEntry& entry, uint16_t position) {
  const uint8_t kind[kKindWidth] = {uint8_t(entry.kind), uint8_t(entry.kind >> 8)};
  struct Field {
    uint16_t offset, width;
    const void* bytes;
  };
  const Field fields[] = {
      {kButtonOffset, kButtonWidth, entry.buttonText.data()}, {kHotkeyOffset, kHotkeyWidth, entry.hotkey.data()},
      {kExtraOffset, kExtraWidth, entry.extraText.data()},    {kKindOffset, kKindWidth, kind},
      {kBatchOffset, kBatchWidth, entry.batchText.data()},
  };
  for (const Field& field : fields) {
    if (uint16_t result = device::fileWrite(kMenuSlot, recordOffset(position, field.offset), field.width, field.bytes))
      return result;
  }
  return device::fileresult::kSuccess;
}

// The table's records into the temporary file; 0 when every write
// succeeded. A submenu holds program entries only.
uint16_t writeTemporaryMenu(MenuTable& table, bool mainMenu, uint16_t count, const std::string& temporary) {
  if (uint16_t result = device::fileCreate(temporary, kMenuSlot)) return result;
  uint16_t result = device::fileresult::kSuccess;
  for (uint16_t p = 0; p < count && result == device::fileresult::kSuccess; ++p) {
    if (!mainMenu) table.entries[p].kind = uint16_t(EntryKind::Program);
    result = writeRecord(table.entries[p], p);
  }
  const uint16_t closed = device::fileClose(kMenuSlot);
  return result ? result : closed;
}

// The bytes of `from` as a new file `to`: whole records, then the bytes of
// a last one that is not whole.
uint16_t copyFile(const std::string& from, const std::string& to) {
  if (uint16_t result = device::rawOpen(from, kMenuSlot)) return result;
  uint16_t result = device::fileCreate(to, kCopySlot);
  std::array<uint8_t, kRecordSize> bytes{};
  uint32_t at = 0;
  for (uint16_t step = kRecordSize; result == 0 && step > 0;) {
    const uint16_t read = device::rawRead(kMenuSlot, at, step, bytes.data());
    if (read == device::fileresult::kShort && step > 1) {
      step = 1;
    } else if (read == device::fileresult::kSuccess) {
      result = device::rawWrite(kCopySlot, at, step, bytes.data());
      at += step;
    } else {
      if (read != device::fileresult::kShort) result = read;
      step = 0;
    }
  }
  device::rawClose(kMenuSlot);
  const uint16_t closed = device::fileClose(kCopySlot);
  return result ? result : closed;
}

}  // namespace

MenuTable loadMenu(const char* fileName, uint16_t limit) {
  MenuTable table;
  uint16_t failure = 0;  // what could be read is shown
  const uint16_t complete = readRecords(table, fileName, limit, failure);
  // A complete record with an empty button text ends the table too.
  while (table.count < complete && table.entries[table.count].buttonText[0] != 0) ++table.count;
  return table;
}

MenuTable loadMenuForEditing(const char* fileName, uint16_t limit, uint16_t& loadedCount, uint16_t* failure) {
  MenuTable table;
  uint16_t failed = 0;
  const uint16_t complete = readRecords(table, fileName, limit, failed);
  if (failure) *failure = failed;
  // One record more than the editor keeps is read and dropped; an empty
  // file still gives one entry to fill in.
  const uint16_t kept = tableLimit(limit) > 0 ? tableLimit(limit) - 1 : 0;
  table.count = std::max<uint16_t>(1, std::min(complete, kept));
  // A record read only in part (the bytes of a short first record) leaves
  // nothing behind: an entry the file does not hold whole starts empty.
  for (uint16_t p = std::min(complete, table.count); p < table.entries.size(); ++p) table.entries[p] = MenuEntry{};
  for (uint16_t p = 0; p < table.count; ++p) {
    MenuEntry& entry = table.entries[p];
    entry.submenuFile = entry.isSubmenu() ? p : kNoSubmenu;
  }
  loadedCount = table.count;
  return table;
}

uint16_t saveMenu(MenuTable& table, const char* fileName, bool mainMenu, uint16_t loadedCount) {
  platform::Machine::ExitHold hold(device::pc());
  settleMenuFiles();
  const uint16_t count = std::min<uint16_t>(table.count, table.entries.size());
  MenuCommit commit;
  commit.replace(fileName);
  // A submenu's entries become programs as it is written: it moves no files.
  uint16_t result = writeTemporaryMenu(table, mainMenu, count, scratchNameOf(fileName));
  // The submenu files follow their entries to their new positions, and the
  // main menu drops those whose entries went: each position concerned gets
  // the file that moves to it, or none.
  std::vector<uint16_t> concerned;
  std::array<int, kSubmenuPositions> movesFrom;
  movesFrom.fill(-1);
  auto concern = [&concerned](uint16_t p) {
    if (std::find(concerned.begin(), concerned.end(), p) == concerned.end()) concerned.push_back(p);
  };
  for (uint16_t p = 0; p < count; ++p) {
    const MenuEntry& entry = table.entries[p];
    if (entry.isSubmenu() && entry.submenuFile != p && entry.submenuFile < kSubmenuPositions) {
      movesFrom[p] = entry.submenuFile;
      concern(entry.submenuFile);
      concern(p);
    }
  }
  if (mainMenu) {
    for (uint16_t p = 0; p < tableLimit(loadedCount); ++p)
      if (p >= count || !table.entries[p].isSubmenu()) concern(p);
  }
  for (uint16_t p : concerned) {
    if (result) break;
    const std::string from = movesFrom[p] >= 0 ? submenuFileName(uint16_t(movesFrom[p])) : std::string();
    if (!from.empty() && device::fileExists(from)) {
      commit.replace(submenuFileName(p));
      result = copyFile(from, scratchNameOf(submenuFileName(p)));
    } else {
      commit.remove(submenuFileName(p));
    }
  }
  if (result) {
    commit.abandon();
    return result;
  }
  return commit.commit();
}

uint16_t saveMenuSet(MenuTable& mainMenu, std::array<MenuTable, 7>& submenus, uint16_t loadedCount,
                     std::string* failedFile) {
  platform::Machine::ExitHold hold(device::pc());
  settleMenuFiles();
  const uint16_t count = std::min<uint16_t>(mainMenu.count, mainMenu.entries.size());
  // The files to replace (with a table) or to remove (without), each new one
  // written whole under its scratch name before the commit.
  MenuCommit commit;
  uint16_t result = device::fileresult::kSuccess;
  std::string failed;
  auto write = [&](MenuTable& table, bool main, const std::string& name) {
    commit.replace(name);
    result = writeTemporaryMenu(table, main, std::min<uint16_t>(table.count, table.entries.size()), scratchNameOf(name));
    if (result) failed = scratchNameOf(name);
  };
  for (uint16_t p = 0; p < kSubmenuPositions && result == 0; ++p) {
    if (p < count && mainMenu.entries[p].isSubmenu())
      write(submenus[p], false, submenuFileName(p));
    else if (p < tableLimit(loadedCount))
      commit.remove(submenuFileName(p));
  }
  if (result == 0) write(mainMenu, true, "HMENUE.INI");
  if (result == 0) {
    result = commit.commit();
    failed = commit.failedFile();
  } else {
    commit.abandon();
  }
  if (result && failedFile) *failedFile = failed;
  return result;
}

std::string submenuFileName(uint16_t position) {
  return "UNTER" + std::to_string(position) + ".INI";
}

}  // namespace tarvo::shell
