// The shell itself (the tarvo binary) behind the VNC front end, driven by a
// viewer made with libvncclient.
#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/png.h"
#include "host/vnc/vncparts.h"
#include "host/vnc/vncstate.h"
#include "host/vnc/viewer.h"

namespace tarvo::host {
namespace {

namespace fs = std::filesystem;
using test::Child;
using test::Viewer;

// A working directory with the default files.
struct WorkDir {
  WorkDir() {
    for (const auto& f : fs::directory_iterator(fs::path(TARVO_SOURCE_DIR) / "data"))
      fs::copy_file(f.path(), dir.root() / f.path().filename());
  }
  std::string path(const std::string& name) const { return dir.path(name); }
  tarvo::test::TempDir dir{"tarvo-vnc-work"};
};

// Connects to 127.0.0.1:`port`, trying for a while as the server starts.
bool connectSoon(Viewer& v, int port) {
  for (int i = 0; i < 100; ++i) {
    if (v.connect("127.0.0.1", port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<uint32_t> pngPixels(const std::string& path) {
  const tarvo::test::Png png = tarvo::test::readPng(path);
  std::vector<uint32_t> rgb;
  if (!png.ok || png.width != 640 || png.height != 480 || png.channels() < 3) return rgb;
  for (uint32_t y = 0; y < png.height; ++y)
    for (uint32_t x = 0; x < png.width; ++x) {
      const uint8_t* p = png.at(x, y);
      rgb.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return rgb;
}

std::vector<uint32_t> shown(const Viewer& v) {
  std::vector<uint32_t> rgb(size_t(640) * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) rgb[size_t(y) * 640 + x] = v.pixel(x, y);
  return rgb;
}

// Waits until the shell has drawn its menu and the picture stands still.
void settleOnMenu(Viewer& v) {
  v.waitFor([&] { return v.updates > 0; }, 10'000);
  v.pumpFor(1500);
  v.settle();
}

TEST(VncShell, AViewerSeesTheShellAsScannedOutAndDrivesIt) {
  WorkDir work;
  const std::string script = work.dir.write("s.txt", "wait 2500\nscreenshot " + work.path("menu.png") + "\n");
  const test::FirstFreePortLock portLock;
  Child tarvo({"--front-end", "vnc", "--dir", work.dir.root().string(), "--script", script},
              work.dir.root().string());
  // No --vnc: the first free port from 5900 on loopback, said on start.
  const std::string port = tarvo.waitForMessage("VNC server on 127\\.0\\.0\\.1:(59[0-9][0-9])\\b");
  ASSERT_FALSE(port.empty()) << tarvo.messages();
  Viewer v;
  ASSERT_TRUE(connectSoon(v, std::stoi(port))) << tarvo.messages();
  ASSERT_TRUE(v.waitFor([&] { return fs::exists(work.path("menu.png")); }, 10'000));
  v.settle();
  const std::vector<uint32_t> menu = pngPixels(work.path("menu.png"));
  ASSERT_EQ(menu.size(), size_t(640) * 480);
  std::string why;
  EXPECT_TRUE(v.sameBesideTheClock(menu.data(), &why)) << why;

  // F1 shows the help, Enter the menu again.
  int before = v.updates;
  v.tap(XK_F1);
  ASSERT_TRUE(v.waitFor([&] { return v.updates > before && !v.sameBesideTheClock(menu.data()); }));
  v.settle();
  v.tap(XK_Return);
  EXPECT_TRUE(v.waitFor([&] { return v.sameBesideTheClock(menu.data()); })) << "the menu is not back";
  // A click on an entry starts its program: the shell hands it over and ends.
  // The button is held until the shell shows it pressed: the shell looks
  // at the buttons now and then, and a slowed one (a sanitizer's, under
  // load) may look past a short press.
  v.pointer(150, 135, 0);
  ASSERT_TRUE(v.waitFor([&] { return !v.sameBesideTheClock(menu.data()); })) << "the pointer did not come";
  v.settle();
  const std::vector<uint32_t> pointed = shown(v);
  v.pointer(150, 135, 1);
  EXPECT_TRUE(v.waitFor([&] { return !v.sameBesideTheClock(pointed.data()); }, 20'000)) << "no press shown";
  v.pointer(150, 135, 0);
  EXPECT_EQ(tarvo.wait(20'000), 0) << tarvo.messages();
  std::ifstream handoff(work.path("HMTMP.BAT"), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(handoff), {});
  EXPECT_NE(text.find("ls -l"), std::string::npos) << text;
  EXPECT_TRUE(v.waitFor([&] { return v.closed; }));
}

TEST(VncShell, CtrlCOpensTheMakersPanelAndF10Ends) {
  WorkDir work;
  const std::string port = std::to_string(test::freePort());
  Child tarvo({"--front-end", "vnc", "--vnc", "127.0.0.1:" + port, "--dir", work.dir.root().string()},
              work.dir.root().string());
  Viewer v;
  ASSERT_TRUE(connectSoon(v, std::stoi(port))) << tarvo.messages();
  settleOnMenu(v);
  const std::vector<uint32_t> menu = shown(v);
  v.key(XK_Control_L, true);
  v.tap('c');
  v.key(XK_Control_L, false);
  ASSERT_TRUE(v.waitFor([&] { return !v.sameBesideTheClock(menu.data()); }));
  v.tap(XK_F10);
  EXPECT_EQ(tarvo.wait(), 1) << tarvo.messages();
  EXPECT_TRUE(v.waitFor([&] { return v.closed; }));
}

// The port the server chose is taken again in the next round, even when a
// lower one is free; a damaged file leaves the choice to the first free one.
TEST(VncShell, AShellThatChoseItsPortTakesItAgainNextRound) {
  WorkDir work;
  tarvo::test::TempDir state{"tarvo-vnc-state"};
  const std::string file = (state.root() / "tarvo" / "vnc").string();
  int last = 0;
  for (int p = VncParts::kLastPort; p > VncParts::kLastPort - 50 && last == 0; --p)
    if (test::portFree(p)) last = p;
  ASSERT_NE(last, 0) << "no free port at the top of the VNC range";
  const struct {
    std::string saved;
    bool taken;  // the saved port is the one listened on
  } cases[] = {{"tarvo-vnc 1\nport=" + std::to_string(last) + "\n", true},
               {"tarvo-vnc 1\nport=80\n", false},
               {"another program's\nport=" + std::to_string(last) + "\n", false},
               {"", false}};  // none yet
  const test::FirstFreePortLock portLock;
  for (const auto& c : cases) {
    fs::remove_all(state.root() / "tarvo");
    if (!c.saved.empty()) {
      fs::create_directories(fs::path(file).parent_path());
      std::ofstream(file, std::ios::binary) << c.saved;
    }
    Child tarvo({"--front-end", "vnc", "--dir", work.dir.root().string()}, work.dir.root().string(),
                {"XDG_STATE_HOME=" + state.root().string()});
    const std::string port = tarvo.waitForMessage("VNC server on 127\\.0\\.0\\.1:([0-9]+)\\b");
    ASSERT_FALSE(port.empty()) << tarvo.messages();
    if (c.taken) EXPECT_EQ(port, std::to_string(last)) << c.saved;
    else EXPECT_NE(port, std::to_string(last)) << c.saved;
    EXPECT_EQ(loadVncPort(file), std::stoi(port)) << "the port chosen is kept for the next round";
    ::kill(tarvo.pid(), SIGTERM);
    EXPECT_EQ(tarvo.wait(), 1) << tarvo.messages();
  }
}

}  // namespace
}  // namespace tarvo::host
