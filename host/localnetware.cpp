#include "host/localnetware.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/cp437.h"

namespace tarvo::host {

namespace {

constexpr size_t kMaxName = 47;  // a bindery name without its zero
constexpr uint16_t kVersion = 311;
constexpr uint16_t kConnections = 250;
constexpr uint8_t kConnection = 1;
// The key of the derivation: any fixed 16 bytes that stand for this program.
constexpr uint8_t kApplicationKey[16] = {0x54, 0x61, 0x72, 0x76, 0x6F, 0x2D, 0x4E, 0x65,
                                         0x74, 0x57, 0x61, 0x72, 0x65, 0x2D, 0x49, 0x44};

// 32 hexadecimal digits (and a line break), as the id files hold it.
std::optional<std::array<uint8_t, 16>> readMachineId(const char* path) {
  std::ifstream in(path);
  std::string line;
  // getline() has taken off the LF; a line ending in CR LF would have 33 characters and be
  // refused.
  if (!std::getline(in, line) || line.size() != 32) return std::nullopt;
  std::array<uint8_t, 16> id{};
  for (size_t i = 0; i < 32; ++i) {
    const char c = line[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    // The high digit comes first: "a5" gives 0x0a, then 0x0a << 4 | 5 = 0xa5.
    id[i / 2] = uint8_t(id[i / 2] << 4 | digit);
  }
  return id;
}

class Sha256 {
 public:
  void add(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      // used_ stays below 64 between calls, because a full block is compressed at once and
      // compress() resets it.
      block_[used_++] = data[i];
      if (used_ == 64) compress();
    }
    bits_ += uint64_t(size) * 8;
  }
  std::array<uint8_t, 32> finish() {
    // Taken before the padding, since add() counts padding bytes into bits_ as well.
    const uint64_t bits = bits_;
    const uint8_t one = 0x80, zero = 0;
    // Padding is 0x80, zeros up to offset 56 and the 8-byte length. A 3-byte message gets 1 + 52 +
    // 8 bytes and fills one block; a 56-byte one spills into a second.
    add(&one, 1);
    while (used_ != 56) add(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
    // These 8 bytes complete the block and so set off the last compress(); h_ is final only after
    // this.
    add(length, 8);
    std::array<uint8_t, 32> digest;
    for (int i = 0; i < 32; ++i) digest[i] = uint8_t(h_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
  }

 private:
  static uint32_t rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }
  void compress() {
    static constexpr uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
    };
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(block_[4 * i]) << 24 | uint32_t(block_[4 * i + 1]) << 16 | uint32_t(block_[4 * i + 2]) << 8 |
             block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each variable takes its neighbour's old value before that is
      // overwritten, and e needs d before d becomes c.
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    const uint32_t out[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) h_[i] += out[i];
    used_ = 0;
  }

  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64] = {};
  size_t used_ = 0;
  uint64_t bits_ = 0;
};

}  // namespace

std::string binderyName(const std::string& name) {
  std::string text = platform::utf8ToCp437(name);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (text.size() > kMaxName) text.resize(kMaxName);
  return text;
}

void setNumbersFrom(const std::array<uint8_t, 32>& digest, platform::NetWareConfig& netware) {
  // F5 shows each four bits as 0x30 plus their value: digits only, never
  // the ':' to '?' of 10 to 15.
  auto digits = [&digest](size_t at) { return uint8_t(digest[at] % 10 << 4 | digest[at + 1] % 10); };
  for (size_t i = 0; i < 4; ++i) netware.serial[i] = digits(2 * i);
  for (size_t i = 0; i < 2; ++i) netware.application[i] = digits(8 + 2 * i);
}

std::array<uint8_t, 32> hmacSha256(const uint8_t* key, size_t keySize, const uint8_t* message, size_t size) {
  uint8_t block[64] = {};
  // A key longer than a block is replaced by its digest; a shorter one keeps the zeros behind it.
  if (keySize > sizeof block) {
    Sha256 hash;
    hash.add(key, keySize);
    const auto digest = hash.finish();
    std::memcpy(block, digest.data(), digest.size());
  } else {
    std::memcpy(block, key, keySize);
  }
  uint8_t pad[64];
  Sha256 inner;
  for (size_t i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
  inner.add(pad, 64);
  inner.add(message, size);
  const auto innerDigest = inner.finish();
  Sha256 outer;
  for (size_t i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
  outer.add(pad, 64);
  outer.add(innerDigest.data(), innerDigest.size());
  return outer.finish();
}

HostFacts readHostFacts() {
  HostFacts facts;
  char name[256] = {};
  // One byte is held back, so even a name cut short ends in a zero. On failure the host name stays
  // empty.
  if (gethostname(name, sizeof name - 1) == 0) facts.hostName = name;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) {
    facts.loginName = pw->pw_name;
  } else if (const char* logname = std::getenv("LOGNAME")) {
    facts.loginName = logname;
  }
  facts.machineId = readMachineId("/etc/machine-id");
  // Tried also when the first file exists but does not hold 32 hexadecimal digits.
  if (!facts.machineId) facts.machineId = readMachineId("/var/lib/dbus/machine-id");
  return facts;
}

platform::NetWareConfig localNetWare(const HostFacts& facts) {
  platform::NetWareConfig n;
  n.server = binderyName(facts.hostName);
  n.user = binderyName(facts.loginName);
  n.version = kVersion;
  n.connections = kConnections;
  n.revision = 0;
  n.connection = kConnection;
  if (facts.machineId) {
    // Keyed by the id, over this program's key: the result tells nothing of
    // the id, and other programs' numbers derived from it differ.
    const auto digest = hmacSha256(facts.machineId->data(), facts.machineId->size(), kApplicationKey,
                                   sizeof kApplicationKey);
    setNumbersFrom(digest, n);
  }
  return n;
}

}  // namespace tarvo::host
