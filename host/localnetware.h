// "netware = local": the NetWare stand-in answers with this Linux machine's
// own facts, so that the information window tells something true.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/config.h"

namespace tarvo::host {

struct HostFacts {
  std::string hostName;   // as the system names itself
  std::string loginName;  // of the user running tarvo
  std::optional<std::array<uint8_t, 16>> machineId;  // nullopt: none readable
};

// The facts of the machine tarvo runs on.
HostFacts readHostFacts();

// The stand-in's configuration for these facts: the host name and the login
// name in upper case as server and user (CP437, at most 47 characters),
// version 3.11, 250 connections, revision 0, connection 1, and serial and
// application numbers derived from the machine id. The id itself is never
// shown: the numbers come from a keyed hash of it, as the id's own rules ask
// of programs that need a stable number for the machine.
platform::NetWareConfig localNetWare(const HostFacts& facts);

// A name as the bindery holds it: ASCII letters in upper case, the rest in
// CP437, at most 47 characters.
std::string binderyName(const std::string& name);

// The serial and application numbers from the bytes of a digest, such that
// F5 shows them as decimal digits.
void setNumbersFrom(const std::array<uint8_t, 32>& digest, platform::NetWareConfig& netware);

// HMAC-SHA-256, for the derivation above.
std::array<uint8_t, 32> hmacSha256(const uint8_t* key, size_t keySize, const uint8_t* message, size_t size);

}  // namespace tarvo::host
