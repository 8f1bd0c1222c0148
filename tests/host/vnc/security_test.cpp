// Passwords and TLS of the VNC server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/childprocess.h"
#include "host/recording.h"
#include "host/vnc/viewer.h"
#include "host/vnc/vnc.h"
#include "platform/machine.h"

namespace tarvo::host {
namespace {

using test::Viewer;

// `o` is a copy, so the caller's port stays as it was. ASSERT_TRUE cannot be used in a function
// that returns a value, so a failure here is only recorded and null comes back: callers must check
// `parts` before using it.
std::unique_ptr<VncParts> openOn127(VncOptions o) {
  o.port = test::freePort();
  std::string error;
  auto parts = VncParts::open(o, error);
  EXPECT_TRUE(parts) << error;
  return parts;
}

// All three viewers live until the end of the test, so the count of 1 shows that refused ones are
// not counted.
TEST(VncSecurity, APasswordLetsInOnlyWhoKnowsIt) {
  VncOptions o;
  o.password = "geheim12";
  auto parts = openOn127(o);
  ASSERT_TRUE(parts);
  Viewer wrong, none, right;
  EXPECT_FALSE(wrong.connect("127.0.0.1", parts->port(), "falsch"));
  EXPECT_FALSE(none.connect("127.0.0.1", parts->port(), ""));
  EXPECT_TRUE(right.connect("127.0.0.1", parts->port(), "geheim12"));
  EXPECT_EQ(parts->viewers(), 1);
}

// A certificate and key made for the test by openssl.
struct Certificate {
  // The member initialisers below run before this body, so the directory and both paths are ready
  // for openssl.
  Certificate() {
    const auto r = tarvo::test::runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                            "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"});
    made = r.status == 0 && std::filesystem::exists(cert);
    why = r.err;
  }
  tarvo::test::TempDir dir{"tarvo-vnc-tls"};
  // Both paths are made from `dir`, which must therefore stay declared before them.
  std::string cert = dir.path("cert.pem"), key = dir.path("key.pem");
  bool made = false;
  std::string why;
};

TEST(VncSecurity, WebSocketViewersSpeakTlsWithTheCertificateGiven) {
  Certificate c;
  ASSERT_TRUE(c.made) << "openssl (Debian's package openssl) could not make a certificate: " << c.why;
  VncOptions o;
  o.certFile = c.cert;
  o.keyFile = c.key;
  auto parts = openOn127(o);
  ASSERT_TRUE(parts);
  // `timeout` ends a probe that hangs after 20 seconds, and its nonzero status then fails the
  // test.
  const auto r = tarvo::test::runProgram(
      {"timeout", "20", "python3", std::string(TARVO_SOURCE_DIR) + "/tests/host/vnc/wss_probe.py",
       std::to_string(parts->port()), c.cert});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 101 reply is the WebSocket upgrade; the RFB version after it shows that the VNC server
  // answers through that connection.
  EXPECT_EQ(r.out, "HTTP/1.1 101 Switching Protocols\nRFB 003.008\n\n") << r.err;
  // Plain RFB viewers still connect on the same port.
  Viewer plain;
  EXPECT_TRUE(plain.connect("127.0.0.1", parts->port()));
}

TEST(VncSecurity, TheBinaryRefusesAPasswordFileOthersCanReadAndWarnsOnOpenAddresses) {
  tarvo::test::TempDir dir;
  const std::string file = dir.write("pw", "geheim12\n");
  ::chmod(file.c_str(), 0644);
  // Loopback needs no password, but a file that others can read is refused there too, with exit
  // status 2.
  auto r = tarvo::test::runProgram({TARVO_BINARY, "--front-end", "vnc", "--vnc", "127.0.0.1:" + std::to_string(test::freePort()),
                                    "--vnc-password-file", file});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
  r = tarvo::test::runProgram({TARVO_BINARY, "--front-end", "vnc", "--vnc", "0.0.0.0:5900"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("needs --vnc-password-file"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarvo::host
