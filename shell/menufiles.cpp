#include "shell/menufiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "device/fileslots.h"
#include "platform/dosfiles.h"

namespace tarvo::shell {

namespace {

constexpr uint16_t kMenuSlot = 2;
constexpr uint16_t kNoSubmenu = 9;

// A new menu goes here first, so that a save that fails part-way leaves the
// old menu file whole.
constexpr char kTemporaryMenuFile[] = "HMENUE.$$$";
constexpr uint16_t kSubmenuPositions = 7;

// Menu files moved aside under their names with ".$$O" while a save puts
// new ones in their place: back under their names when the save fails,
// deleted once it has succeeded.
class ParkedFiles {
 public:
  static std::string parkedName(const std::string& name) { return name.substr(0, name.find('.') + 1) + "$$O"; }
  // 0 when parked, or when there is no such file to park.
  uint16_t park(const std::string& name) {
    const uint16_t result = device::fileRename(name, parkedName(name));
    if (result == platform::DosFiles::kFileNotFound) return 0;
    if (result == 0) names_.push_back(name);
    return result;
  }
  bool holds(const std::string& name) const { return std::find(names_.begin(), names_.end(), name) != names_.end(); }
  void restore() const {
    for (const std::string& name : names_) device::fileRename(parkedName(name), name);
  }
  void drop() const {
    for (const std::string& name : names_) device::fileRemove(parkedName(name));
  }

 private:
  std::vector<std::string> names_;
};

uint32_t recordOffset(uint16_t position, uint16_t fieldOffset) {
  return uint32_t(kRecordSize) * position + fieldOffset;
}

uint16_t tableLimit(uint16_t limit) { return std::min<uint16_t>(limit, MenuTable{}.entries.size()); }

// The fields of record p go into an entry that starts all zero, so bytes
// beyond the end of the file stay NUL; the in-memory fields are one byte
// wider than the file's, so every text stays terminated.

// The button text; false when the read was not complete.
bool readButtonText(MenuEntry& entry, uint16_t position) {
  return device::fileRead(kMenuSlot, recordOffset(position, kButtonOffset), kButtonWidth,
                          entry.buttonText.data()) == device::fileresult::kSuccess;
}

void readOtherFields(MenuEntry& entry, uint16_t position) {
  uint8_t kind[kKindWidth] = {};
  device::fileRead(kMenuSlot, recordOffset(position, kHotkeyOffset), kHotkeyWidth, entry.hotkey.data());
  device::fileRead(kMenuSlot, recordOffset(position, kExtraOffset), kExtraWidth, entry.extraText.data());
  device::fileRead(kMenuSlot, recordOffset(position, kKindOffset), kKindWidth, kind);
  device::fileRead(kMenuSlot, recordOffset(position, kBatchOffset), kBatchWidth, entry.batchText.data());
  entry.kind = uint16_t(kind[0] | kind[1] << 8);
}

// Records from the start of the file into a fresh table until one is not
// complete or `limit` are read; the number of complete ones.
uint16_t readRecords(MenuTable& table, const char* fileName, uint16_t limit) {
  device::fileOpen(fileName, kMenuSlot);
  uint16_t complete = 0;
  while (complete < tableLimit(limit) && readButtonText(table.entries[complete], complete)) {
    readOtherFields(table.entries[complete], complete);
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
uint16_t writeTemporaryMenu(MenuTable& table, bool mainMenu, uint16_t count,
                            const std::string& temporary = kTemporaryMenuFile) {
  if (uint16_t result = device::fileCreate(temporary, kMenuSlot)) return result;
  uint16_t result = device::fileresult::kSuccess;
  for (uint16_t p = 0; p < count && result == device::fileresult::kSuccess; ++p) {
    if (!mainMenu) table.entries[p].kind = uint16_t(EntryKind::Program);
    result = writeRecord(table.entries[p], p);
  }
  const uint16_t closed = device::fileClose(kMenuSlot);
  return result ? result : closed;
}

}  // namespace

MenuTable loadMenu(const char* fileName, uint16_t limit) {
  MenuTable table;
  const uint16_t complete = readRecords(table, fileName, limit);
  // A complete record with an empty button text ends the table too.
  while (table.count < complete && table.entries[table.count].buttonText[0] != 0) ++table.count;
  return table;
}

MenuTable loadMenuForEditing(const char* fileName, uint16_t limit, uint16_t& loadedCount) {
  MenuTable table;
  const uint16_t complete = readRecords(table, fileName, limit);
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
  const uint16_t count = std::min<uint16_t>(table.count, table.entries.size());
  if (uint16_t result = writeTemporaryMenu(table, mainMenu, count)) {
    device::fileRemove(kTemporaryMenuFile);
    return result;
  }
  // The submenu files follow their entries to their new positions, and the
  // main menu drops those whose entries went. Every file concerned is parked
  // first, so that a step that fails can be undone: the menu files are then
  // as before, or all as saved.
  struct Move {
    uint16_t from, to;
  };
  std::vector<Move> moves;
  std::vector<uint16_t> concerned;
  auto concern = [&concerned](uint16_t p) {
    if (std::find(concerned.begin(), concerned.end(), p) == concerned.end()) concerned.push_back(p);
  };
  for (uint16_t p = 0; p < count; ++p) {
    const MenuEntry& entry = table.entries[p];
    if (entry.isSubmenu() && entry.submenuFile != p && entry.submenuFile < kSubmenuPositions) {
      moves.push_back({entry.submenuFile, p});
      concern(entry.submenuFile);
      concern(p);
    }
  }
  if (mainMenu) {
    for (uint16_t p = 0; p < tableLimit(loadedCount); ++p)
      if (p >= count || !table.entries[p].isSubmenu()) concern(p);
  }
  ParkedFiles parked;
  std::vector<Move> placed;
  auto undo = [&](uint16_t result) {
    for (auto m = placed.rbegin(); m != placed.rend(); ++m)
      device::fileRename(submenuFileName(m->to), ParkedFiles::parkedName(submenuFileName(m->from)));
    parked.restore();
    device::fileRemove(kTemporaryMenuFile);
    return result;
  };
  for (uint16_t p : concerned)
    if (uint16_t result = parked.park(submenuFileName(p))) return undo(result);
  for (const Move& m : moves) {
    const std::string from = submenuFileName(m.from);
    if (!parked.holds(from)) continue;  // nothing to move
    if (uint16_t result = device::fileRename(ParkedFiles::parkedName(from), submenuFileName(m.to))) return undo(result);
    placed.push_back(m);
  }
  if (uint16_t result = device::fileRename(kTemporaryMenuFile, fileName)) return undo(result);
  // Saved: what stays parked was dropped or replaced.
  parked.drop();
  return device::fileresult::kSuccess;
}

uint16_t saveMenuSet(MenuTable& mainMenu, std::array<MenuTable, 7>& submenus, uint16_t loadedCount) {
  const uint16_t count = std::min<uint16_t>(mainMenu.count, mainMenu.entries.size());
  // The files to replace (with a table) or to remove (without), the main
  // menu last. Each new one is written under its temporary name, each old
  // one is parked until every step has succeeded.
  struct File {
    std::string name;
    MenuTable* table;
    bool placed = false;
    std::string scratch() const { return name.substr(0, name.find('.') + 1) + "$$$"; }
  };
  std::vector<File> files;
  for (uint16_t p = 0; p < kSubmenuPositions; ++p) {
    if (p < count && mainMenu.entries[p].isSubmenu()) {
      files.push_back({submenuFileName(p), &submenus[p]});
    } else if (p < tableLimit(loadedCount)) {
      files.push_back({submenuFileName(p), nullptr});
    }
  }
  files.push_back({"HMENUE.INI", &mainMenu});
  ParkedFiles parked;
  auto undo = [&files, &parked](uint16_t result) {
    for (File& f : files)
      if (f.placed) device::fileRemove(f.name);
    parked.restore();
    for (File& f : files)
      if (f.table) device::fileRemove(f.scratch());
    return result;
  };
  for (File& f : files) {
    if (!f.table) continue;
    const bool main = f.table == &mainMenu;
    const uint16_t entries = std::min<uint16_t>(f.table->count, f.table->entries.size());
    if (uint16_t result = writeTemporaryMenu(*f.table, main, entries, f.scratch())) return undo(result);
  }
  for (File& f : files)
    if (uint16_t result = parked.park(f.name)) return undo(result);
  for (File& f : files) {
    if (!f.table) continue;
    if (uint16_t result = device::fileRename(f.scratch(), f.name)) return undo(result);
    f.placed = true;
  }
  parked.drop();
  return device::fileresult::kSuccess;
}

std::string submenuFileName(uint16_t position) {
  return "UNTER" + std::to_string(position) + ".INI";
}

}  // namespace tarvo::shell
