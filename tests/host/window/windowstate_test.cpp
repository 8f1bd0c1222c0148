/*
 * Checks that a window's state outlives the window: it is written to a small text file, read back,
 * and weighed against the command line when options are made for a window. The first two tests
 * take the file alone, through saveWindowState and loadWindowState, and the third takes the choice
 * windowOptionsFor makes, without touching a file. The last joins the ends: it opens a front end
 * with a statePath, resizes it, destroys it and reads what it left. Each test that writes does so
 * under a TempDir of its own.
 */
#include "host/window/windowstate.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "host/cmdline.h"
#include "host/testfiles.h"
#include "host/window/window.h"
#include "platform/machine.h"

namespace tarvo::host {
namespace {

namespace fs = std::filesystem;

TEST(WindowState, ComesBackAsSavedAndIsWrittenWholeForItsUserAlone) {
  test::TempDir dir;
  const std::string path = (dir.root() / "state" / "tarvo" / "window").string();
  // Nothing here creates state/tarvo beforehand, so saving has to make the missing parent folders
  // itself.
  ASSERT_TRUE(saveWindowState(path, WindowState{true, 1300, 1000, true}));
  const auto s = loadWindowState(path);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->fullscreen);
  EXPECT_EQ(s->width, 1300);
  EXPECT_EQ(s->height, 1000);
  EXPECT_TRUE(s->mouseCapture);
  // The mask keeps just the nine read, write and execute bits, so the file must be exactly 0600
  // and its folder 0700.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST(WindowState, AMissingDamagedOrForeignFileGivesTheDefaults) {
  test::TempDir dir;
  const std::string good = "tarvo-window 1\nfullscreen=0\nwidth=800\nheight=600\nmouse=seamless\n";
  // The unaltered text must load first; otherwise the rejections below could come from something
  // all the texts have in common.
  ASSERT_TRUE(loadWindowState(dir.write("good", good)));
  const char* bad[] = {
      "",                                                              // empty
      "fullscreen=0\nwidth=800\nheight=600\nmouse=seamless\n",        // no header: another program's
      "tarvo-window 2\nfullscreen=0\nwidth=800\nheight=600\nmouse=seamless\n",  // another version's
      "tarvo-window 1\nfullscreen=0\nwidth=800\nheight=600\n",        // cut short
      "tarvo-window 1\nfullscreen=2\nwidth=800\nheight=600\nmouse=seamless\n",
      "tarvo-window 1\nfullscreen=0\nwidth=-800\nheight=600\nmouse=seamless\n",
      "tarvo-window 1\nfullscreen=0\nwidth=99999999999\nheight=600\nmouse=seamless\n",
      "tarvo-window 1\nfullscreen=0\nwidth=800\nheight=600\nmouse=grab\n",
      "tarvo-window 1\nfullscreen=0\nwidth=800\nheight=600\nmouse=seamless\ncolour=blue\n",
  };
  for (const char* text : bad) EXPECT_FALSE(loadWindowState(dir.write("bad", text))) << text;
  EXPECT_FALSE(loadWindowState(dir.path("missing")));
  EXPECT_FALSE(loadWindowState(dir.root().string())) << "a folder";
  EXPECT_FALSE(loadWindowState(""));
}

// The command line wins; what it leaves open comes from the saved state.
TEST(WindowState, OptionsGivenWinOverTheSavedState) {
  const WindowState saved{true, 1300, 1000, true};
  Options none;
  WindowOptions w = windowOptionsFor(none, saved);
  EXPECT_EQ(w.scale, 0);
  EXPECT_EQ(w.width, 1300);
  EXPECT_EQ(w.height, 1000);
  EXPECT_TRUE(w.fullscreen);
  EXPECT_TRUE(w.mouseCapture);

  Options given;
  given.scale = 1;
  given.mouseGiven = true;  // --mouse seamless
  // A given scale displaces the saved size, so width falls to 0 instead of 1300. mouseGiven makes
  // the option's own mouse setting count, which turns the saved capture off.
  w = windowOptionsFor(given, saved);
  EXPECT_EQ(w.scale, 1);
  EXPECT_EQ(w.width, 0);
  EXPECT_FALSE(w.mouseCapture);

  w = windowOptionsFor(none, std::nullopt);
  EXPECT_EQ(w.width, 0);
  EXPECT_FALSE(w.fullscreen);
  EXPECT_FALSE(w.mouseCapture);
}

// A window opened with a saved size has it, and leaves its state on closing.
TEST(WindowState, TheWindowOpensAsSavedAndSavesItselfOnClosing) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test::TempDir dir;
  const std::string path = (dir.root() / "tarvo" / "window").string();
  platform::Machine m(platform::MachineConfig{}, platform::Clock::makeReal());
  WindowOptions options;
  options.width = 900;
  options.height = 700;
  options.mouseCapture = true;
  options.statePath = path;
  std::string error;
  {
    // The state is written on closing, so this inner block must destroy the front end before the
    // file is read.
    auto front = WindowFrontEnd::open(m, options, error);
    ASSERT_TRUE(front) << error;
    int w = 0, h = 0;
    SDL_GetWindowSize(front->sdlWindow(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);
    EXPECT_TRUE(front->captureMode());
    // The size saved must be the one at closing, 1000 x 800, not the 900 x 700 asked for on
    // opening.
    SDL_SetWindowSize(front->sdlWindow(), 1000, 800);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_PushEvent(&e);
    front->deliver(m);
  }
  const auto s = loadWindowState(path);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 1000);
  EXPECT_EQ(s->height, 800);
  EXPECT_FALSE(s->fullscreen);
  EXPECT_TRUE(s->mouseCapture);
}

}  // namespace
}  // namespace tarvo::host
