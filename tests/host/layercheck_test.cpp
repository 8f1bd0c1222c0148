// The layer check (tools/checklayers.sh) on small trees of one file each:
// what it lets through and what it refuses, with the message it gives. The
// ctest LayerRule.IncludesPointDown runs it on the real tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "subprocess.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

// The folder part of file decides which layer's rules apply, so the file names themselves carry no
// meaning.
struct Case {
  const char* file;
  const char* include;  // between the brackets (quotes count the same)
  const char* refusal;  // the message after "FILE:1: "; nullptr: let through
};

// Each call builds its own tree, so a verdict can only come from this one include. The header it
// names does not exist there; the script has to judge by the path as written. The tree is removed
// on return, when the script has already finished.
test::Finished check(const Case& c) {
  test::TempDir dir;
  const std::filesystem::path file = dir.root() / c.file;
  // Paths such as host/window/a.cpp need their folders made before the file can be written.
  std::filesystem::create_directories(file.parent_path());
  dir.write(c.file, "#include <" + std::string(c.include) + ">\n");
  return test::runProgram({"sh", std::string(TARVO_SOURCE_DIR) + "/tools/checklayers.sh", dir.root().string()});
}

TEST(LayerCheck, LetsDownwardIncludesAndEachOutsideLibraryInItsFolderThrough) {
  // The launcher may use base, and host/frontends may use both host/window and host below it. An
  // outside library is let through just in the folder that owns it, with SDL_syswm.h covered by
  // the same pattern as SDL.h.
  const Case cases[] = {
      {"platform/a.cpp", "base/cp437.h", nullptr},
      {"launcher/a.cpp", "base/cp437.h", nullptr},
      {"host/run.cpp", "platform/machine.h", nullptr},
      {"host/window/a.cpp", "host/realtime.h", nullptr},
      {"host/window/a.cpp", "SDL.h", nullptr},
      {"host/window/a.cpp", "SDL_syswm.h", nullptr},
      {"host/window/a.cpp", "X11/Xlib.h", nullptr},
      {"host/vnc/a.cpp", "rfb/rfb.h", nullptr},
      {"host/mqtt/a.cpp", "mosquitto.h", nullptr},
      {"host/frontends/a.cpp", "host/window/window.h", nullptr},
      {"host/frontends/a.cpp", "host/headless.h", nullptr},
  };
  for (const Case& c : cases) {
    const test::Finished r = check(c);
    EXPECT_EQ(r.status, 0) << c.file << " " << c.include << ": " << r.err;
    EXPECT_EQ(r.out, "layers: every include points down\n") << c.file << " " << c.include;
  }
}

TEST(LayerCheck, RefusesUpwardAndSidewaysIncludesAndOutsideLibrariesElsewhere) {
  // The rows cover four kinds of refusal: an include of a higher layer, the launcher reaching
  // beyond base, host/window reaching into its neighbour host/vnc, and an outside library in a
  // foreign folder. Standing higher does not help with the last: host/frontends may include
  // host/window but not X11. SDL2/SDL_audio.h shows that a leading folder does not hide a library
  // from the pattern.
  const Case cases[] = {
      {"base/a.cpp", "platform/machine.h", "the base layer includes platform/machine.h of the platform layer above it"},
      {"platform/a.cpp", "device/draw.h", "the platform layer includes device/draw.h of the device layer above it"},
      {"launcher/a.cpp", "platform/cp437.h", "the launcher includes platform/cp437.h of the platform layer"},
      {"host/run.cpp", "host/window/window.h",
       "the host layer includes host/window/window.h of the host/window layer above it"},
      {"host/window/a.cpp", "host/frontends/frontends.h",
       "the host/window layer includes host/frontends/frontends.h of the host/frontends layer above it"},
      {"host/window/a.cpp", "host/vnc/server.h", "host/window includes host/vnc/server.h of host/vnc beside it"},
      {"host/run.cpp", "SDL.h", "includes SDL.h; only host/window/ includes SDL*.h"},
      {"shell/a.cpp", "SDL2/SDL_audio.h", "includes SDL2/SDL_audio.h; only host/window/ includes SDL*.h"},
      {"host/frontends/a.cpp", "X11/Xlib.h", "includes X11/Xlib.h; only host/window/ includes X11/*"},
      {"host/vnc/a.cpp", "SDL_syswm.h", "includes SDL_syswm.h; only host/window/ includes SDL*.h"},
      {"host/window/a.cpp", "rfb/rfb.h", "includes rfb/rfb.h; only host/vnc/ includes rfb/*"},
      {"host/window/a.cpp", "mosquitto.h", "includes mosquitto.h; only host/mqtt/ includes mosquitto.h"},
      {"launcher/a.cpp", "SDL.h", "includes SDL.h; only host/window/ includes SDL*.h"},
  };
  for (const Case& c : cases) {
    const test::Finished r = check(c);
    EXPECT_EQ(r.status, 1) << c.file << " " << c.include;
    // The whole error output is compared, so an include must give exactly one message. For SDL.h
    // in host/run.cpp that is "host/run.cpp:1: includes SDL.h; only host/window/ includes SDL*.h".
    EXPECT_EQ(r.err, std::string(c.file) + ":1: " + c.refusal + "\n");
    // The line that reports success must not appear beside a refusal.
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tarvo::host
