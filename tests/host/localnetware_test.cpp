/*
 * Checks the NetWare identity that the program makes up from the machine it runs on. It starts
 * with the keyed digest function against known results, goes on to the record localNetWare builds
 * from given host facts, and ends with the way buildMachineConfig chooses between that record, a
 * file and no NetWare at all. Digests and serial numbers are turned into hex text first, so that
 * they can be compared and printed as strings. The last test reads the real host's name, so its
 * expected value is computed at run time.
 */
#include "host/localnetware.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "host/cmdline.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

// Writes the high four bits first and always two digits, so 0x0b gives "0b". The caller must make
// sure that n bytes can be read.
std::string hex(const uint8_t* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return s;
}

TEST(LocalNetWare, HmacSha256GivesTheKnownDigests) {
  // The two keys take different paths through HMAC: 20 bytes are padded to the 64-byte block,
  // while 131 bytes exceed it and are hashed first.
  const std::string key1(20, '\x0b'), message1 = "Hi There";
  const std::string key2(131, '\xaa'), message2 = "Test Using Larger Than Block-Size Key - Hash Key First";
  const auto d1 = hmacSha256(reinterpret_cast<const uint8_t*>(key1.data()), key1.size(),
                             reinterpret_cast<const uint8_t*>(message1.data()), message1.size());
  const auto d2 = hmacSha256(reinterpret_cast<const uint8_t*>(key2.data()), key2.size(),
                             reinterpret_cast<const uint8_t*>(message2.data()), message2.size());
  EXPECT_EQ(hex(d1.data(), 32), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex(d2.data(), 32), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(LocalNetWare, AnswersWithTheHostsFacts) {
  HostFacts facts;
  facts.hostName = "werkstatt-" + std::string(50, 'x');
  facts.loginName = "m\xC3\xBCller";  // müller
  facts.machineId = std::array<uint8_t, 16>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                            0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  const platform::NetWareConfig n = localNetWare(facts);
  // The name has 10 + 50 = 60 characters and is cut to 47, which leaves "WERKSTATT-" and 37 times
  // X.
  EXPECT_EQ(n.server, ("WERKSTATT-" + std::string(50, 'X')).substr(0, 47));
  // The two UTF-8 bytes C3 BC become the single code page byte 81; a capital umlaut would be 9A.
  EXPECT_EQ(n.user, "M\x81LLER");  // only ASCII letters change case
  EXPECT_EQ(n.version, 311);
  EXPECT_EQ(n.connections, 250);
  EXPECT_EQ(n.revision, 0);
  EXPECT_EQ(n.connection, 1);
  // Every four bits a decimal digit, so that F5 shows digits.
  EXPECT_EQ(hex(n.serial, 4) + hex(n.application, 2), "999079263267");
  // Fifty further ids guard the digits-only rule, since a single id could meet it by chance. The
  // loop needs machineId to hold a value, so it runs before the reset below.
  for (uint8_t seed = 0; seed < 50; ++seed) {
    facts.machineId->fill(seed);
    const platform::NetWareConfig other = localNetWare(facts);
    const std::string shown = hex(other.serial, 4) + hex(other.application, 2);
    EXPECT_EQ(shown.find_first_not_of("0123456789"), std::string::npos) << shown;
  }

  // Without a machine id the numbers are zeros, and the call still gives a record.
  facts.machineId.reset();
  const platform::NetWareConfig without = localNetWare(facts);
  EXPECT_EQ(hex(without.serial, 4) + hex(without.application, 2), "000000000000");
}

TEST(LocalNetWare, IsAMachineSettingBesidesNoneAndAFile) {
  test::TempDir dir;
  const std::string file = dir.write("nw.txt", "server = FS1\nversion = 400\n");
  std::string upperHost = readHostFacts().hostName;
  for (char& c : upperHost) c = char(std::toupper(static_cast<unsigned char>(c)));
  // The limit of 47 is applied as localNetWare does it. The min keeps a shorter name from being
  // filled up with NULs.
  upperHost.resize(std::min<size_t>(upperHost.size(), 47));
  const char* local = upperHost.c_str();
  // A setting wins over the machine file whichever of the two says local, none or a file name.
  const struct {
    std::string machineFile;
    std::vector<std::pair<std::string, std::string>> settings;
    const char* server;  // nullptr: no NetWare
  } cases[] = {
      {"", {{"netware", "local"}}, local},
      {"netware = local\n", {}, local},
      {"netware = local\n", {{"netware", "none"}}, nullptr},
      {"netware = local\n", {{"netware", file}}, "FS1"},
      {"netware = nw.txt\n", {{"netware", "local"}}, local},
  };
  for (const auto& c : cases) {
    Options o;
    if (!c.machineFile.empty()) o.machine = dir.write("pc.txt", c.machineFile);
    o.settings = c.settings;
    platform::MachineConfig config;
    std::string error;
    ASSERT_TRUE(buildMachineConfig(o, dir.root().string(), config, error)) << error;
    SCOPED_TRACE(c.machineFile + (c.settings.empty() ? "" : c.settings[0].second));
    ASSERT_EQ(config.netware.has_value(), c.server != nullptr);
    // Without NetWare the optional is empty and must not be dereferenced below.
    if (!c.server) continue;
    EXPECT_EQ(config.netware->server, c.server);
    EXPECT_EQ(config.netware->version, c.server == std::string("FS1") ? 400 : 311);
  }
}

}  // namespace
}  // namespace tarvo::host
