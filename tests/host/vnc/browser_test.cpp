// The shell in a browser: noVNC's page from the VNC front end, in headless
// Chromium driven by tests/host/vnc/browser_page.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/childprocess.h"
#include "common/png.h"
#include "host/vnc/viewer.h"

namespace tarvo::host {
namespace {

namespace fs = std::filesystem;
using test::Child;

// Takes the first of the two that is executable, so the headless shell wins when both are there.
// An empty result means neither was found, and SetUp() then skips the test.
std::string chromium() {
  for (const char* p : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// A file that cannot be opened reads as an empty string, not as an error; callers notice it by the
// size or the missing text.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PNG's pixels as 3 bytes each, as the page's canvas is written.
std::string pngRgb(const std::string& path) {
  // An unreadable picture, another size or fewer than three channels gives an empty string, which
  // the caller's size check catches. Taking 3 bytes per pixel drops an alpha channel if there is
  // one.
  const tarvo::test::Png png = tarvo::test::readPng(path);
  std::string rgb;
  if (!png.ok || png.width != 640 || png.height != 480 || png.channels() < 3) return rgb;
  for (uint32_t y = 0; y < png.height; ++y)
    for (uint32_t x = 0; x < png.width; ++x) rgb.append(reinterpret_cast<const char*>(png.at(x, y)), 3);
  return rgb;
}

// Counts pixels, not bytes: a pixel with two changed channels counts once. Strings of unequal
// length give the longer length in bytes instead, so a missing shot cannot pass for an equal one.
size_t differing(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3) n += a.compare(i, 3, b, i, 3) != 0;
  return n;
}

// The same, leaving out the clock in the top right corner (dial, time and
// date): a VNC shell runs on the host's clock, whose minute may turn between
// the shell's screenshot and the browser's look.
size_t differingBesideTheClock(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    // Turns the byte offset back into a pixel position: offset 3855 is pixel 1285, which is x 5 in
    // row 2. The area left out is 120 by 80 pixels.
    const size_t x = i / 3 % 640, y = i / 3 / 640;
    if (x >= 520 && y < 80) continue;
    n += a.compare(i, 3, b, i, 3) != 0;
  }
  return n;
}

// Gives each test its own copy of the data files for the shell to run in, so what the shell
// writes, such as HMTMP.BAT, stays out of the source tree. A skip in SetUp() also keeps the test
// body from running.
struct VncBrowser : ::testing::Test {
  void SetUp() override {
    if (chromium().empty()) GTEST_SKIP() << "Debian's chromium-headless-shell (or chromium) is not installed";
    if (!fs::exists("/usr/share/novnc/vnc.html")) GTEST_SKIP() << "Debian's novnc is not installed";
    for (const auto& f : fs::directory_iterator(fs::path(TARVO_SOURCE_DIR) / "data"))
      fs::copy_file(f.path(), work.root() / f.path().filename());
  }
  // Runs the page driver to its end with the browser, the URL, the output directory and then the
  // steps as arguments. The timeout command ends a hung browser after 120 seconds, which shows as
  // a nonzero status.
  tarvo::test::Finished browse(const std::string& url, const std::vector<std::string>& steps) {
    std::vector<std::string> argv{"timeout", "120", "python3",
                                  std::string(TARVO_SOURCE_DIR) + "/tests/host/vnc/browser_page.py", chromium(), url,
                                  out.root().string()};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return tarvo::test::runProgram(argv);
  }
  // The shell works in one directory and the browser's shots go to the other, so they never turn
  // up among the files the shell is started on.
  tarvo::test::TempDir work{"tarvo-vnc-page"}, out{"tarvo-vnc-shots"};
};

TEST_F(VncBrowser, TheBrowserShowsTheShellAsScannedOutAndDrivesIt) {
  const std::string vncPort = std::to_string(test::freePort()), webPort = std::to_string(test::freePort());
  // The shell's own screenshot after 2.5 s is the reference for the canvas. It must be taken
  // before the browser sends a key, or it might show the help instead of the menu.
  const std::string script = work.write("s.txt", "wait 2500\nscreenshot " + work.path("menu.png") + "\n");
  Child tarvo({"--front-end", "vnc", "--vnc", "127.0.0.1:" + vncPort, "--vnc-web", webPort, "--dir",
               work.root().string(), "--script", script},
              work.root().string());
  ASSERT_FALSE(tarvo.waitForMessage("in a browser: (http://\\S+)").empty()) << tarvo.messages();
  // Polls for at most 100 times 50 ms, about 5 s. Running out is no failure here; a picture that
  // never came fails the size check below.
  for (int i = 0; i < 100 && !fs::exists(work.path("menu.png")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The steps run in order, and the name after "canvas" is that of the .rgb file read back below.
  // "changed" stands between a key and the next canvas shot, so that the shot is not of the old
  // picture.
  const auto r = browse("http://127.0.0.1:" + webPort + "/vnc.html?autoconnect=1",
                        {"connected", "canvas", "menu", "screenshot", "page", "key", "F1", "changed", "canvas",
                         "help", "key", "Enter", "changed", "canvas", "back", "click", "150", "135"});
  ASSERT_EQ(r.status, 0) << r.err << tarvo.messages();
  const std::string menu = pngRgb(work.path("menu.png"));
  // Stops here if the reference is missing, as the comparisons below would mean nothing without
  // it.
  ASSERT_EQ(menu.size(), size_t(640 * 480 * 3));
  EXPECT_EQ(differingBesideTheClock(readFile(out.path("menu.rgb")), menu), 0u) << "the canvas is not the shell's picture";
  EXPECT_GT(differing(readFile(out.path("help.rgb")), menu), 1000u) << "F1 showed no help";
  EXPECT_EQ(differingBesideTheClock(readFile(out.path("back.rgb")), menu), 0u) << "Enter did not bring the menu back";
  // The click on the first entry started its program.
  EXPECT_EQ(tarvo.wait(20'000), 0) << tarvo.messages();
  // Read only after the shell has exited; the batch file holds the command of the entry that was
  // clicked.
  EXPECT_NE(readFile(work.path("HMTMP.BAT")).find("ls -l"), std::string::npos);
  // The output directory is temporary, so the page's picture is copied to the build tree, over the
  // one from an earlier run.
  fs::copy_file(out.path("page.png"), fs::path(TARVO_BUILD_DIR) / "tests" / "vnc_browser_page.png",
                fs::copy_options::overwrite_existing);
}

TEST_F(VncBrowser, ThroughTlsThePageConnectsEncrypted) {
  // A self-signed certificate made for this run; -nodes leaves the key without a passphrase, so
  // nothing has to be typed when it is loaded.
  const std::string cert = out.path("cert.pem"), key = out.path("key.pem");
  ASSERT_EQ(tarvo::test::runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                     "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"})
                .status,
            0);
  const std::string vncPort = std::to_string(test::freePort()), webPort = std::to_string(test::freePort());
  Child tarvo({"--front-end", "vnc", "--vnc", "127.0.0.1:" + vncPort, "--vnc-web", webPort, "--vnc-cert", cert,
               "--vnc-key", key, "--dir", work.root().string()},
              work.root().string());
  // The page itself still comes over plain HTTP from the web port. The query makes its script
  // connect encrypted, and to the VNC port rather than the one the page came from.
  const std::string url = tarvo.waitForMessage("through TLS: (http://\\S+)");
  ASSERT_EQ(url, "http://127.0.0.1:" + webPort + "/vnc.html?autoconnect=1&encrypt=1&port=" + vncPort)
      << tarvo.messages();
  const auto r = browse(url, {"encrypted", "connected", "key", "F10"});
  EXPECT_EQ(r.status, 0) << r.err << tarvo.messages();
  // F10 ends the shell with status 1, unlike the 0 after a menu entry was chosen in the test
  // above.
  EXPECT_EQ(tarvo.wait(), 1) << tarvo.messages();
}

}  // namespace
}  // namespace tarvo::host
