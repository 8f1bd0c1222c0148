/*
 * Gives the program its DOS calls by passing them on to the file table, the memory pool or the
 * machine. Every service method calls machine_.service() before doing its own work, and a new one
 * should keep to that. Console output is the one file operation handled here, since it needs the
 * video BIOS and the host's standard output, which DosFiles does not know.
 */
#include "platform/dos.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/videobios.h"

namespace tarvo::platform {

namespace {

constexpr uint32_t kParagraphsPerKb = 64;

}  // namespace

// The configuration is read here, so it must be in place before this object is built. A kilobyte
// is 64 paragraphs of 16 bytes: 400 KB gives 25600 paragraphs, and the cap of 1024 KB limits the
// pool to 65536.
Dos::Dos(Machine& machine)
    : machine_(machine),
      memory_(Memory::kDosPoolSegment,
              std::min<uint32_t>(machine.config().dosMemoryKb, 1024) * kParagraphsPerKb) {
  files_.injectFault(machine.config().diskFault);
}

uint16_t Dos::createFile(std::string_view name, uint16_t attributes, uint16_t& handle) {
  machine_.service();
  return files_.createFile(name, attributes, handle);
}

uint16_t Dos::openFile(std::string_view name, uint8_t accessMode, uint16_t& handle) {
  machine_.service();
  return files_.openFile(name, accessMode, handle);
}

uint16_t Dos::closeFile(uint16_t handle) {
  machine_.service();
  return files_.closeFile(handle);
}

uint16_t Dos::readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& moved) {
  machine_.service();
  return files_.readFile(handle, buffer, count, moved);
}

uint16_t Dos::writeFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved) {
  machine_.service();
  // The handle's device decides, not its number: a handle opened on CON prints too, and handle 1
  // no longer does once it has been closed and reused for a file. Other devices go on to DosFiles,
  // which counts the bytes and drops them.
  if (files_.device(handle) == DosFiles::Device::Console) {
    toConsole(std::string_view(static_cast<const char*>(buffer), count));
    moved = count;
    return 0;
  }
  return files_.writeFile(handle, buffer, count, moved);
}

uint16_t Dos::deleteFile(std::string_view name) {
  machine_.service();
  return files_.deleteFile(name);
}

uint16_t Dos::seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position) {
  machine_.service();
  return files_.seek(handle, origin, offset, position);
}

uint16_t Dos::getAttributes(std::string_view name, uint16_t& attributes) {
  machine_.service();
  return files_.getAttributes(name, attributes);
}

uint16_t Dos::setAttributes(std::string_view name, uint16_t attributes) {
  machine_.service();
  return files_.setAttributes(name, attributes);
}

uint16_t Dos::renameFile(std::string_view oldName, std::string_view newName) {
  machine_.service();
  return files_.renameFile(oldName, newName);
}

void Dos::writeStdout(std::string_view cp437) {
  machine_.service();
  toConsole(cp437);
}

// Leaves service() to its callers, so that one DOS call services the machine once.
void Dos::toConsole(std::string_view cp437) {
  if (cp437.empty()) return;
  // As DOS does: through the video BIOS teletype onto the text page.
  for (char c : cp437) machine_.videoBios().teletype(uint8_t(c));
  // The page takes the raw CP437 bytes one by one, the host the whole text as UTF-8 in one call.
  machine_.hostStdout(cp437ToUtf8(cp437));
}

uint16_t Dos::allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  machine_.service();
  return memory_.allocateMemory(paragraphs, segment, largest);
}

uint16_t Dos::freeMemory(uint16_t segment) {
  machine_.service();
  return memory_.freeMemory(segment);
}

uint16_t Dos::allocationStrategy() {
  machine_.service();
  return memory_.allocationStrategy();
}

uint16_t Dos::setAllocationStrategy(uint16_t strategy) {
  machine_.service();
  return memory_.setAllocationStrategy(strategy);
}

void Dos::getDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday) {
  machine_.service();
  // One reading fills the four fields, so they agree with each other; a getTime() made afterwards
  // is a separate reading and may fall past midnight.
  const LocalDateTime t = machine_.clock().localTime();
  year = t.year;
  month = t.month;
  day = t.day;
  weekday = t.weekday;
}

void Dos::getTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths) {
  machine_.service();
  const LocalDateTime t = machine_.clock().localTime();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.hundredths;
}

void Dos::getVersion(uint8_t& major, uint8_t& minor, uint8_t& oem) {
  machine_.service();
  const MachineConfig& config = machine_.config();
  // Version 622 is reported as major 6, minor 22.
  major = uint8_t(config.dosVersion / 100);
  minor = uint8_t(config.dosVersion % 100);
  oem = config.dosOem;
}

InterruptVector Dos::getVector(uint8_t number) {
  machine_.service();
  return machine_.vector(number);
}

void Dos::setVector(uint8_t number, const InterruptVector& vector) {
  machine_.service();
  machine_.setVector(number, vector);
}

void Dos::exit(uint8_t code) {
  machine_.service();
  // exit() is declared [[noreturn]], so endProgram() must not come back here.
  machine_.endProgram(code);
}

}  // namespace tarvo::platform
