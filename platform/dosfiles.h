// DOS file services over the host file system, confined to one host directory.
//
// Names are DOS 8.3 names in code page 437. They are matched against the
// directory without regard to case; a new file gets its name in upper case.
// Read-only is the host file's write permission; hidden and system are kept in
// the extended attribute user.DOSATTRIB ("0x2", "0x4", "0x6"). Results are 0 or
// a DOS error code.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/config.h"

namespace tarvo::platform {

class DosFiles {
 public:
  // DOS error codes.
  static constexpr uint16_t kInvalidFunction = 1;
  static constexpr uint16_t kFileNotFound = 2;
  static constexpr uint16_t kPathNotFound = 3;
  static constexpr uint16_t kTooManyOpenFiles = 4;
  static constexpr uint16_t kAccessDenied = 5;
  static constexpr uint16_t kInvalidHandle = 6;
  static constexpr uint16_t kInvalidAccessCode = 12;

  // Attribute bits.
  static constexpr uint16_t kReadOnly = 0x01;
  static constexpr uint16_t kHidden = 0x02;
  static constexpr uint16_t kSystem = 0x04;
  static constexpr uint16_t kVolumeLabel = 0x08;
  static constexpr uint16_t kDirectory = 0x10;
  static constexpr uint16_t kArchive = 0x20;

  // The process's handle table: 0..4 are the standard devices at start.
  static constexpr uint16_t kHandleCount = 20;
  enum class Device : uint8_t { None, Console, Aux, Printer, Null };

  DosFiles();
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  void setWorkingDirectory(const std::string& hostPath) { directory_ = hostPath; }
  const std::string& workingDirectory() const { return directory_; }

  // A name ends at its first NUL, as DOS reads it. The device names (CON, AUX,
  // COM1..4, PRN, LPT1..3, NUL, with any extension) open their device and are
  // refused by the attribute, delete and rename services.
  uint16_t createFile(std::string_view name, uint16_t attributes, uint16_t& handle);
  // accessMode bits 0..2: 0 read, 1 write, 2 both; the sharing bits are ignored.
  uint16_t openFile(std::string_view name, uint8_t accessMode, uint16_t& handle);
  uint16_t closeFile(uint16_t handle);
  // The device a handle stands for; None for a file or a closed handle.
  Device device(uint16_t handle) const;
  // Reading a device gives nothing; writing one is taken and dropped (the
  // console's output is the caller's to show).
  uint16_t readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& moved);
  // A count of 0 cuts or extends the file to the position. A write the host
  // stops short (disk full) reports the bytes moved with result 0.
  uint16_t writeFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved);
  // origin 0 start, 1 position, 2 end; the offset adds modulo 2^32 as in DOS.
  uint16_t seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position);
  uint16_t getAttributes(std::string_view name, uint16_t& attributes);
  uint16_t setAttributes(std::string_view name, uint16_t attributes);
  uint16_t deleteFile(std::string_view name);
  uint16_t renameFile(std::string_view oldName, std::string_view newName);

  // The DOS form of a name (upper case, CP437), or nullopt when DOS refuses it.
  // Longer parts are cut to 8 and 3 characters as DOS does.
  static std::optional<std::string> canonicalName(std::string_view name);

  // A failing disk: the fault's operation among those that change files
  // fails; disk full stops a write after half its bytes (a short write) and
  // refuses anything else. A read error fails the fault's open or read of a
  // file instead. `changes` and `reads` count those operations so far.
  void injectFault(const DiskFault& fault) { fault_ = fault; }
  uint32_t changes() const { return changes_; }
  uint32_t reads() const { return reads_; }

 private:
  struct Entry {
    Device device = Device::None;
    int fd = -1;  // an open file when >= 0
    uint8_t access = 0;
    uint32_t position = 0;
  };
  struct Found {
    uint16_t error = 0;     // 0: looked up; else the directory could not be read
    std::string hostName;   // empty: no file of that name
  };
  Found find(const std::string& dosName) const;
  std::string hostPath(const std::string& hostName) const;
  // An existing file (not a device) by its DOS name: its host path and status.
  uint16_t existingFile(std::string_view name, std::string& path, struct stat& st) const;
  // False for a link whose target lies outside the working directory (or
  // cannot be found): writes, truncation and attribute changes must not
  // follow it there.
  bool staysInside(const std::string& path) const;
  int freeHandle() const;
  Entry* file(uint16_t handle);
  uint16_t attach(int fd, uint8_t access, uint16_t& handle);
  uint16_t attachDevice(Device device, uint16_t& handle);

  // True when this change (or read) is the one the fault hits.
  bool faultHere();
  bool readFaultHere();

  std::string directory_ = ".";
  Entry handles_[kHandleCount];
  DiskFault fault_;
  uint32_t changes_ = 0;
  uint32_t reads_ = 0;
};

}  // namespace tarvo::platform
