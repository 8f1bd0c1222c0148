// Reading the virtual PC's description from what a user types: settings,
// machine files, NetWare files and text screen files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/config.h"

namespace tarvo::host {

// Reading settings. Each function returns an empty string on success, else the
// reason the value was refused. `baseDir` resolves relative file names.
std::string applySetting(platform::MachineConfig& config, const std::string& key, const std::string& value,
                         const std::string& baseDir);
// Reads `key = value` lines of a machine file; on failure `error` names the
// line number and the reason.
bool loadMachineFile(platform::MachineConfig& config, const std::string& path, std::string& error);
bool loadNetWareFile(platform::NetWareConfig& netware, const std::string& path, std::string& error);
// A text screen file: exactly 2000 CP437 bytes, or UTF-8 lines (at most 25 of 80).
bool loadTextScreen(std::vector<uint8_t>& screen, const std::string& path, std::string& error);

// The most a machine, NetWare or text screen file may hold.
inline constexpr size_t kMaxSettingsFileBytes = 65536;
// Reads a whole regular file of at most `maxBytes`, never blocking on a FIFO
// or a device; on failure `error` says why, naming the file.
bool readSmallFile(const std::string& path, std::string& content, std::string& error, size_t maxBytes);

}  // namespace tarvo::host
