#include "device/fileslots.h"

#include <cstdio>

#include "device/device.h"
#include "device/mouse.h"
#include "platform/dos.h"
#include "platform/dosfiles.h"

namespace tarvo::device {

namespace {

constexpr uint16_t kSlotCount = 20;
constexpr uint16_t kFirstGuardedSlot = 2;
constexpr uint16_t kFirstFileHandle = 5;  // DOS opens 0..4 for the standard devices
constexpr uint8_t kReadWrite = 2;
constexpr uint8_t kReadOnlyAccess = 0;
constexpr uint8_t kFromStart = 0;

platform::Dos& dos() { return pc().dos(); }
uint16_t& handleOf(uint16_t slot) { return dev().slots.handles[slot]; }

bool guardedSlot(uint16_t slot) { return slot >= kFirstGuardedSlot && slot < kSlotCount; }

// The slot's handle for a transfer or close; false when it must not reach DOS.
bool fileHandle(uint16_t slot, uint16_t& handle) {
  if (slot >= kSlotCount) return false;
  handle = handleOf(slot);
  return handle >= kFirstFileHandle;
}

uint16_t refusal(uint16_t slot) {
  return slot >= kSlotCount ? fileresult::kRefused : fileresult::kInvalidHandle;
}

uint16_t position(uint16_t handle, uint32_t offset) {
  uint32_t reached = 0;
  return dos().seek(handle, kFromStart, offset, reached);
}

// A name under which nothing lies yet, for parking a rename's target.
bool freeName(char (&name)[13]) {
  for (unsigned n = 0; n < 1000; ++n) {
    std::snprintf(name, sizeof name, "TARVO%03u.$$$", n);
    uint16_t attributes = 0;
    if (dos().getAttributes(name, attributes) == platform::DosFiles::kFileNotFound) return true;
  }
  return false;
}

}  // namespace

uint16_t rawCreate(std::string_view name, uint16_t slot) {
  if (slot >= kSlotCount) return fileresult::kRefused;
  uint16_t handle = 0;
  uint16_t result = dos().createFile(name, 0, handle);
  // A slot that failed to open holds no handle: DOS may give its old number
  // to the next file opened, which a later transfer would then reach.
  handleOf(slot) = result == 0 ? handle : 0;
  return result;
}

uint16_t rawOpen(std::string_view name, uint16_t slot) {
  if (slot >= kSlotCount) return fileresult::kRefused;
  uint16_t handle = 0;
  // Only a missing file is created; an existing one whose attributes could
  // not be cleared must not be created anew, which would empty it. It is
  // read as it is (through a link out of the directory, a file of another
  // user): its writes fail as those of a read-only file do.
  const uint16_t cleared = dos().setAttributes(name, 0);
  uint16_t result = cleared;
  if (cleared == 0) result = dos().openFile(name, kReadWrite, handle);
  else if (cleared == platform::DosFiles::kFileNotFound) result = dos().createFile(name, 0, handle);
  else result = dos().openFile(name, kReadOnlyAccess, handle);
  handleOf(slot) = result == 0 ? handle : 0;
  return result;
}

// A closed slot holds no handle: DOS gives the number to the next file it
// opens, which a later transfer on this slot (after an open that failed)
// would otherwise reach.
uint16_t rawClose(uint16_t slot) {
  uint16_t handle = 0;
  if (!fileHandle(slot, handle)) return refusal(slot);
  handleOf(slot) = 0;
  return dos().closeFile(handle);
}

uint16_t rawRead(uint16_t slot, uint32_t offset, uint16_t count, void* buffer) {
  uint16_t handle = 0;
  if (!fileHandle(slot, handle)) return refusal(slot);
  if (uint16_t result = position(handle, offset)) return result;
  uint16_t moved = 0;
  if (uint16_t result = dos().readFile(handle, buffer, count, moved)) return result;
  return moved < count ? fileresult::kShort : fileresult::kSuccess;
}

uint16_t rawWrite(uint16_t slot, uint32_t offset, uint16_t count, const void* buffer) {
  uint16_t handle = 0;
  if (!fileHandle(slot, handle)) return refusal(slot);
  if (uint16_t result = position(handle, offset)) return result;
  uint16_t moved = 0;
  if (uint16_t result = dos().writeFile(handle, buffer, count, moved)) return result;
  return moved < count ? fileresult::kShort : fileresult::kSuccess;
}

uint16_t rawSetAttributes(std::string_view name, uint16_t attributes) {
  return dos().setAttributes(name, attributes);
}

uint16_t fileRename(std::string_view oldName, std::string_view newName) {
  if (uint16_t result = dos().setAttributes(oldName, 0)) return result;
  // DOS refuses to rename onto an existing name. Rather than deleting the
  // target first, park it, so that a failing rename cannot lose it.
  char parked[13] = {};
  bool isParked = dos().setAttributes(newName, 0) == 0 && freeName(parked) &&
                  dos().renameFile(newName, parked) == 0;
  uint16_t result = dos().renameFile(oldName, newName);
  if (isParked) {
    if (result == 0) {
      dos().deleteFile(parked);
    } else {
      dos().renameFile(parked, newName);
    }
  }
  return result;
}

bool fileExists(std::string_view name) {
  uint16_t attributes = 0;
  return dos().getAttributes(name, attributes) == 0;
}

uint16_t fileRemove(std::string_view name) {
  // A link's target may refuse the change while the link itself can still
  // go; whatever else could not be cleared, DOS refuses to delete in turn.
  const uint16_t cleared = dos().setAttributes(name, 0);
  if (cleared != 0 && cleared != platform::DosFiles::kAccessDenied) return cleared;
  return dos().deleteFile(name);
}

uint16_t fileCreate(std::string_view name, uint16_t slot) {
  return guardedSlot(slot) ? rawCreate(name, slot) : fileresult::kRefused;
}

uint16_t fileOpen(std::string_view name, uint16_t slot) {
  return guardedSlot(slot) ? rawOpen(name, slot) : fileresult::kRefused;
}

uint16_t fileClose(uint16_t slot) { return guardedSlot(slot) ? rawClose(slot) : fileresult::kRefused; }

uint16_t fileRead(uint16_t slot, uint32_t offset, uint16_t count, void* buffer) {
  setBusyPointer();
  uint16_t result = guardedSlot(slot) && count != 0 ? rawRead(slot, offset, count, buffer) : fileresult::kRefused;
  setNormalPointer();
  return result;
}

uint16_t fileWrite(uint16_t slot, uint32_t offset, uint16_t count, const void* buffer) {
  setBusyPointer();
  uint16_t result = guardedSlot(slot) && count != 0 ? rawWrite(slot, offset, count, buffer) : fileresult::kRefused;
  setNormalPointer();
  return result;
}

uint16_t fileSetAttributes(std::string_view name, uint16_t readOnly, uint16_t hidden, uint16_t system) {
  uint16_t attributes = (readOnly ? 1 : 0) | (hidden ? 2 : 0) | (system ? 4 : 0);
  return rawSetAttributes(name, attributes);
}

}  // namespace tarvo::device
