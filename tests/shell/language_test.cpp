// Every screen in English: the real tarvo, headless, with --set language=en,
// against its German picture and a reference picture of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/subprocess.h"
#include "host/testfiles.h"
#include "screencheck.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test::Screen;

const fs::path kData = fs::path(TARVO_SOURCE_DIR) / "data";
constexpr char kNetWare[] =
    "server = FS1\nversion = 311\nconnections = 250\nconnection = 5\nuser = GAST\n"
    "serial = 0012ABCD\napplication = 0101\n";

// A drawing that the texts lie over by design, whose outlines they cross.
struct Picture {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool holds(size_t i) const {
    const int x = int(i % 640), y = int(i / 640);
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

struct Shown {
  const char* name;
  std::vector<std::string> lines;  // script lines after the menu is up
  bool netware = false;
  std::vector<std::string> settings = {};
  Picture picture = {};
};

// The colour indices of what the shell shows after `shown`'s lines, in a
// copy of data/.
Screen colours(const Shown& shown, const std::string& language) {
  host::test::TempDir dir, files;
  for (const auto& e : fs::directory_iterator(kData))
    fs::copy_file(e.path(), dir.root() / e.path().filename());
  std::string script = "wait 2000\n";
  for (const std::string& line : shown.lines) script += line + "\nwait 300\n";
  script += "colours " + files.path("shown.png") + "\n";
  std::vector<std::string> args = {
      TARVO_BINARY, "--headless",        "--script", files.write("script.txt", script),
      "--dir",      dir.root().string(), "--set",    "language=" + language};
  if (shown.netware) args.insert(args.end(), {"--set", "netware=" + files.write("netware.txt", kNetWare)});
  for (const std::string& s : shown.settings) args.insert(args.end(), {"--set", s});
  const host::test::Finished run = host::test::runProgram(args);
  EXPECT_NE(run.status, 2) << run.err;
  const host::test::Png png = host::test::readPng(files.path("shown.png"));
  if (!png.ok || png.width != 640 || png.height != 480 || png.channels() != 1) return {};
  return png.pixels;
}

// The thin straight lines that boxes are drawn of (frames, bevels, title
// bars, value boxes, window edges): runs of at least kLine pixels of one
// colour, each at most two pixels thick across the run. The glyphs of the
// texts have no such runs.
constexpr int kLine = 18, kThickest = 2;
std::vector<bool> boxLines(const Screen& s) {
  std::vector<bool> line(s.size(), false);
  for (const bool rows : {true, false}) {
    const int along = rows ? 640 : 480, across = rows ? 480 : 640;
    const auto index = [&](int a, int c) {
      return rows ? size_t(c) * 640 + size_t(a) : size_t(a) * 640 + size_t(c);
    };
    // How thick the same colour is across the run at (a, c).
    const auto thin = [&](int a, int c) {
      const uint8_t colour = s[index(a, c)];
      int low = c, high = c;
      while (low > 0 && s[index(a, low - 1)] == colour && high - low < kThickest) --low;
      while (high < across - 1 && s[index(a, high + 1)] == colour && high - low < kThickest) ++high;
      return high - low < kThickest;
    };
    for (int c = 0; c < across; ++c) {
      int start = 0;
      for (int a = 1; a <= along; ++a) {
        if (a < along && s[index(a, c)] == s[index(start, c)] && thin(a, c) == thin(start, c)) continue;
        if (a - start >= kLine && thin(start, c))
          for (int j = start; j < a; ++j) line[index(j, c)] = true;
        start = a;
      }
    }
  }
  return line;
}

// The English picture differs from the German one only in the texts, and
// no text reaches a line of the box it sits in.
void expectTextsInsideTheirBoxes(const Screen& german, const Screen& english, const Picture& picture) {
  ASSERT_EQ(german.size(), 640u * 480u);
  ASSERT_EQ(english.size(), 640u * 480u);
  const std::vector<bool> germanLines = boxLines(german), englishLines = boxLines(english);
  size_t changed = 0, onLines = 0, first = 0;
  for (size_t i = 0; i < german.size(); ++i) {
    if (german[i] == english[i]) continue;
    ++changed;
    if ((germanLines[i] || englishLines[i]) && !picture.holds(i) && onLines++ == 0) first = i;
  }
  EXPECT_GT(changed, 0u) << "nothing was translated";
  EXPECT_EQ(onLines, 0u) << "a text changes a box's line, first at (" << first % 640 << "," << first / 640
                         << ")";
}

void expectEverywhere(const std::vector<Shown>& screens) {
  for (const Shown& shown : screens) {
    SCOPED_TRACE(shown.name);
    const Screen german = colours(shown, "de"), english = colours(shown, "en");
    test::expectGolden(english, std::string("en_") + shown.name);
    expectTextsInsideTheirBoxes(german, english, shown.picture);
  }
}

TEST(English, TheShellsScreensAndTheEditorsMessagesFitTheirBoxes) {
  const std::string newEntry = "key f\nwait 300\nkey b\nwait 300\ntype Neu\nwait 300\nkey Enter";
  expectEverywhere({
      {"main", {}},
      {"help", {"key F1"}, false, {}, {278, 178, 362, 322}},  // the question mark
      {"setup", {"key F2"}},
      {"setup_button_empty", {"key F2", "key f", "key Enter"}},
      {"setup_hotkey_empty", {"key F2", newEntry, "key Enter"}},
      {"setup_text_empty", {"key F2", newEntry, "key k", "type N", "key Enter", "key Enter"}},
      {"setup_batch_empty",
       {"key F2", newEntry, "key k", "type N", "key Enter", "key t", "type neu", "key Enter", "key Enter"}},
      {"setup_buttontext_empty",
       {"key F2", "key b", "key Home", "key Del", "key Del", "key Del", "key Del", "key Del", "key Del",
        "key Del", "key Enter"}},
      {"setup_hotkey_in_use", {"key F2", "key n", "key n", "key k", "type h", "key Enter"}},
      {"setup_hotkey_not_in_text", {"key F2", "key k", "type q", "key Enter"}},
      {"setup_batch_editor", {"key F2", "key i"}},
      {"setup_line_editor", {"key F2", "key b"}},
      {"submenu", {"key s"}},
      {"setup_submenu", {"key s", "key F2"}},
      {"exit_warning", {"key F10"}, true},
      {"last_dos_screen", {"key F3"}},
      {"system_file_error", {}, false, {"dos.fault=3:read"}},
      // A disk that takes no change from the start: the files are read as
      // they are, and every save and hand-off fails.
      {"save_failure", {"key F7", "key Enter", "wait 500"}, false, {"dos.fault=1:stop"}},
      // The German message runs over its box's right edge, as designed.
      {"handoff_failure", {"key u", "wait 300"}, false, {"dos.fault=1:stop"}, {476, 225, 490, 255}},
  });
}

TEST(English, EachUtilityWindowFitsItsBoxes) {
  expectEverywhere({
      {"network_none", {"key F5"}},
      {"network", {"key F5"}, true},
      {"mouse", {"key F6"}},
      {"saver", {"key F7"}},
      {"system", {"key F8"}},
      {"palette", {"key F9"}},
      {"broadcast", {"broadcast Hallo"}, true},
      {"maker_panel", {"key Ctrl+c", "wait 1500"}},
  });
}

}  // namespace
}  // namespace tarvo::shell
