// Numbered file slots over the DOS file services.
//
// Every file is reached through one of 20 slots: open it with a name, read
// and write at absolute 32-bit offsets, close it. Results are 0 (success),
// 1 (fewer bytes moved than asked), 10 (a guarded operation refused the slot
// or a zero count) or the DOS error code. Names are DOS 8.3 names in CP437;
// a name ends at its first NUL, as DOS reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvo::device {

struct FileSlotTable {
  std::array<uint16_t, 20> handles{};  // DOS handle per slot; 0 never opened
};

namespace fileresult {
constexpr uint16_t kSuccess = 0;
constexpr uint16_t kShort = 1;
constexpr uint16_t kRefused = 10;
constexpr uint16_t kInvalidHandle = 6;
}  // namespace fileresult

// Raw operations: any slot 0..19. A slot number of 20 or more is refused
// with 10 before DOS is asked. A transfer or close on a slot whose handle is
// one of the standard handles 0..4 (a slot never opened holds 0) gives 6
// without calling DOS, so no slot ever reaches the console or printer.
uint16_t rawCreate(std::string_view name, uint16_t slot);
// Clears the attributes of an existing file, then opens it for reading and
// writing; a missing file is created empty. An existing file whose
// attributes cannot be cleared is opened for reading only: writes to it fail
// with 5.
uint16_t rawOpen(std::string_view name, uint16_t slot);
// Leaves the slot as one never opened.
uint16_t rawClose(uint16_t slot);
uint16_t rawRead(uint16_t slot, uint32_t offset, uint16_t count, void* buffer);
uint16_t rawWrite(uint16_t slot, uint32_t offset, uint16_t count, const void* buffer);
uint16_t rawSetAttributes(std::string_view name, uint16_t attributes);
// Replaces a file already under newName only when the rename succeeds: the
// old target is parked under a temporary name and comes back if it fails.
uint16_t fileRename(std::string_view oldName, std::string_view newName);
uint16_t fileRemove(std::string_view name);
// True when a file (or folder) of that name is there; asking changes nothing.
bool fileExists(std::string_view name);

// Guarded operations: slots 2..19 only. Transfers also refuse a count of 0
// and show the busy pointer while they run, refused or not.
uint16_t fileCreate(std::string_view name, uint16_t slot);
uint16_t fileOpen(std::string_view name, uint16_t slot);
uint16_t fileClose(uint16_t slot);
uint16_t fileRead(uint16_t slot, uint32_t offset, uint16_t count, void* buffer);
uint16_t fileWrite(uint16_t slot, uint32_t offset, uint16_t count, const void* buffer);
uint16_t fileSetAttributes(std::string_view name, uint16_t readOnly, uint16_t hidden, uint16_t system);

}  // namespace tarvo::device
