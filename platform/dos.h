// The DOS of the virtual PC: the int 21h services the program uses, each a
// typed method named after its function. Results are 0 or a DOS error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfiles.h"
#include "platform/dosmemory.h"
#include "platform/types.h"

namespace tarvo::platform {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine);

  // Host side: the directory that DOS sees as its current one.
  void setWorkingDirectory(const std::string& hostPath) { files_.setWorkingDirectory(hostPath); }
  const std::string& workingDirectory() const { return files_.workingDirectory(); }
  DosFiles& files() { return files_; }

  // Files, by plain 8.3 names in the working directory.
  uint16_t createFile(std::string_view name, uint16_t attributes, uint16_t& handle);  // 3Ch
  uint16_t openFile(std::string_view name, uint8_t accessMode, uint16_t& handle);      // 3Dh
  uint16_t closeFile(uint16_t handle);                                                  // 3Eh
  uint16_t readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& moved);   // 3Fh
  // 40h; handles 0..2 are the console: the text page and the host's stdout.
  uint16_t writeFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved);
  uint16_t deleteFile(std::string_view name);                                           // 41h
  // 42h; `offset` is CX:DX, `position` comes back as DX:AX.
  uint16_t seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position);
  uint16_t getAttributes(std::string_view name, uint16_t& attributes);                 // 4300h
  uint16_t setAttributes(std::string_view name, uint16_t attributes);                  // 4301h
  uint16_t renameFile(std::string_view oldName, std::string_view newName);             // 56h

  // Standard output, in code page 437.
  void writeStdout(std::string_view cp437);

  // Memory blocks.
  uint16_t allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);  // 48h
  uint16_t freeMemory(uint16_t segment);                                                // 49h
  uint16_t allocationStrategy();                                                        // 5800h
  uint16_t setAllocationStrategy(uint16_t strategy);                                    // 5801h

  // Date, time, version.
  void getDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday);        // 2Ah
  void getTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths);  // 2Ch
  void getVersion(uint8_t& major, uint8_t& minor, uint8_t& oem);                       // 3000h

  // Interrupt vectors.
  InterruptVector getVector(uint8_t number);                                            // 35h
  void setVector(uint8_t number, const InterruptVector& vector);                        // 25h

  // 4Ch: ends the program with `code`.
  [[noreturn]] void exit(uint8_t code);

 private:
  void toConsole(std::string_view cp437);

  Machine& machine_;
  DosFiles files_;
  DosMemory memory_;
};

}  // namespace tarvo::platform
