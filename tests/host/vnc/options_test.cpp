// The VNC front end's command line and the settings made of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/tempdir.h"
#include "host/cmdline.h"
#include "host/frontends/frontends.h"
#include "host/vnc/vnc.h"

namespace tarvo::host {
namespace {

// Passes the list from frontEnds() to the parser, so that the options are checked against the
// program's own front ends. The result goes to `o`, the reason for a refusal to `error`.
bool parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  return parseCommandLine(args, o, error, frontEnds());
}

// A bare port keeps the loopback address, and the brackets around an IPv6 address are dropped:
// "[::1]:5902" gives "::1" and 5902. Ports 1 and 65535, the ends of the range, are both accepted.
TEST(VncOptions, WhereToListen) {
  struct Case {
    std::string value, address;
    int port;
  };
  const Case cases[] = {
      {"5901", "127.0.0.1", 5901},
      {"0.0.0.0:5900", "0.0.0.0", 5900},
      {"192.168.1.5:65535", "192.168.1.5", 65535},
      {"[::1]:5902", "::1", 5902},
      {"[fe80::1]:1", "fe80::1", 1},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--front-end", "vnc", "--vnc", c.value}, o, error)) << c.value << ": " << error;
    EXPECT_EQ(o.vncAddress, c.address) << c.value;
    EXPECT_EQ(o.vncPort, c.port) << c.value;
  }
  Options o;
  std::string error;
  ASSERT_TRUE(parse({"--front-end=vnc"}, o, error)) << error;
  EXPECT_EQ(o.vncAddress, "127.0.0.1");
  EXPECT_EQ(o.vncPort, 0) << "the first free port is looked for at start";
}

TEST(VncOptions, BadValuesSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--vnc", "5900"}, "--vnc needs --front-end vnc"},
      {{"--vnc-web", "6080"}, "--vnc-web needs --front-end vnc"},
      {{"--front-end", "headless", "--script", "s", "--vnc-view-only"}, "--vnc-view-only needs --front-end vnc"},
      {{"--front-end", "vnc", "--vnc", "0"}, "--vnc needs a port from 1 to 65535, not '0'"},
      {{"--front-end", "vnc", "--vnc", "127.0.0.1:65536"}, "--vnc needs a port from 1 to 65535, not '65536'"},
      {{"--front-end", "vnc", "--vnc", "localhost:5900"},
       "--vnc needs a numeric IPv4 or [IPv6] address, not 'localhost'"},
      {{"--front-end", "vnc", "--vnc", "[::1]5900"}, "--vnc needs [IPV6]:PORT, not '[::1]5900'"},
      {{"--front-end", "vnc", "--vnc-web", "x"}, "--vnc-web needs a port from 1 to 65535, not 'x'"},
      {{"--front-end", "vnc", "--vnc-key", "k.pem"}, "--vnc-key needs --vnc-cert FILE"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse(c.args, o, error)) << c.args.back();
    EXPECT_EQ(error, c.error) << c.args.back();
  }
}

TEST(VncOptions, AnOpenAddressNeedsAPasswordOnlyItsOwnerCanRead) {
  tarvo::test::TempDir dir;
  // The second line must not become part of the password: only "geheim12" is expected below.
  const std::string file = dir.write("pw", "geheim12\nnot this line\n");
  // Runs both stages, parsing and then vncOptionsFrom; either can refuse, and both report through
  // the same `error`.
  auto settings = [](const std::vector<std::string>& args, VncOptions& vnc, std::string& error,
                     std::string& notes) {
    Options o;
    std::vector<std::string> all{"--front-end", "vnc"};
    all.insert(all.end(), args.begin(), args.end());
    if (!parseCommandLine(all, o, error, frontEnds())) return false;
    return vncOptionsFrom(o, vnc, error, notes);
  };
  VncOptions vnc;
  std::string error, notes;
  // Parsing alone accepts this address, as WhereToListen shows, so the refusal comes from
  // vncOptionsFrom.
  EXPECT_FALSE(settings({"--vnc", "0.0.0.0:5900"}, vnc, error, notes));
  EXPECT_EQ(error, "--vnc 0.0.0.0 is reachable from other machines: it needs --vnc-password-file FILE");

  ::chmod(file.c_str(), 0644);
  EXPECT_FALSE(settings({"--vnc", "0.0.0.0:5900", "--vnc-password-file", file}, vnc, error, notes));
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
  ::chmod(file.c_str(), 0640);
  // 0640 shuts out others but still lets the group read, and that is refused as well.
  EXPECT_FALSE(settings({"--vnc", "0.0.0.0:5900", "--vnc-password-file", file}, vnc, error, notes));

  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(settings({"--vnc", "0.0.0.0:5900", "--vnc-password-file", file}, vnc, error, notes)) << error;
  EXPECT_EQ(vnc.password, "geheim12");
  EXPECT_NE(notes.find("VNC passwords are weak"), std::string::npos);
  EXPECT_NE(notes.find("SSH tunnel or TLS"), std::string::npos);

  // Loopback needs none and says nothing of it.
  notes.clear();
  for (const char* address : {"127.0.0.1:5900", "127.1.2.3:5900", "[::1]:5900"}) {
    ASSERT_TRUE(settings({"--vnc", address}, vnc, error, notes)) << address << ": " << error;
    // `vnc` still held "geheim12" from the call above, so this also shows that an earlier password
    // does not linger.
    EXPECT_TRUE(vnc.password.empty());
  }
  EXPECT_EQ(notes, "");
  // The address is the default loopback, which needs no password, yet a file that is named must be
  // readable.
  EXPECT_FALSE(settings({"--vnc-password-file", dir.path("missing")}, vnc, error, notes));
  EXPECT_NE(error.find("cannot read it"), std::string::npos) << error;
}

TEST(VncOptions, TheBrowserPageNeedsNoVncAndSaysWhereItLooked) {
  tarvo::test::TempDir empty;
  setenv("TARVO_NOVNC_DIR", empty.root().c_str(), 1);
  Options o;
  std::string error, notes;
  ASSERT_TRUE(parseCommandLine({"--front-end", "vnc", "--vnc-web", "6080"}, o, error, frontEnds()));
  VncOptions vnc;
  // Parsing succeeded, so the directory is looked at only when the settings are made.
  EXPECT_FALSE(vncOptionsFrom(o, vnc, error, notes));
  EXPECT_EQ(error, "--vnc-web needs noVNC, which is not in " + empty.root().string() +
                       " (install Debian's package novnc)");
  // The variable holds for the whole process and must go before noVncDir() can give its default.
  unsetenv("TARVO_NOVNC_DIR");
  EXPECT_EQ(noVncDir(), "/usr/share/novnc");
}

}  // namespace
}  // namespace tarvo::host
