/*
 * Runs the shell's startUp and shutDown on virtual PCs and checks the files, screen, palette and
 * exit code they leave. Keys, mouse actions and screen captures are scheduled on the virtual clock
 * before the call, since startUp does not return to the test until it has finished or ended the
 * program. exitCodeOf then tells the two apart: nullopt for a normal return, 1 for a refused
 * start. Drawn text is checked by computing glyph pixels from the platform fonts and comparing
 * them with a captured screen.
 */
#include "shell/startup.h"

#include <filesystem>
#include <vector>

#include "device/device.h"
#include "platform/fonts.h"
#include "platform/mousedriver.h"
#include "shelltest.h"
#include "toolkit/toolkit.h"
#include "utilities/utilities.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test::ShellMachine;
using test::ShellTest;

// The order matters: the error test uses the index as the order of checking, so files before the
// bad one must end up read-only and later ones untouched.
const std::vector<std::string> kSystemFiles = {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI"};

// The pixels the characters of `text` set in an 8-pixel-wide font whose top
// left corner is at (x, y).
std::vector<std::pair<int, int>> glyphPixels(const uint8_t* font, int height, int x, int y, const std::string& text) {
  std::vector<std::pair<int, int>> pixels;
  // Each glyph takes `height` bytes, one per row, with the top bit leftmost. In a 14-row font, "A"
  // (65) starts at byte 910.
  for (size_t i = 0; i < text.size(); ++i)
    for (int row = 0; row < height; ++row)
      for (int bit = 0; bit < 8; ++bit)
        if (font[uint8_t(text[i]) * height + row] & (0x80 >> bit)) pixels.emplace_back(x + int(i) * 8 + bit, y + row);
  return pixels;
}

// Pixels of `screen` inside the rectangle that have `colour`.
size_t countColour(const std::vector<uint8_t>& screen, int x1, int y1, int x2, int y2, uint8_t colour) {
  size_t n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += screen[y * 640 + x] == colour;
  return n;
}

// An empty pixel list fails, as it would otherwise match any screen. Only the glyphs' set pixels
// are compared, so stray pixels around them go unnoticed here.
void expectDrawn(const std::vector<uint8_t>& screen, const std::vector<std::pair<int, int>>& pixels, uint8_t colour) {
  ASSERT_FALSE(pixels.empty());
  size_t wrong = 0;
  for (auto [x, y] : pixels) wrong += screen[y * 640 + x] != colour;
  EXPECT_EQ(wrong, 0u) << "of " << pixels.size() << " pixels in colour " << int(colour);
}

TEST(StartUp, AFullStartLoadsThePaletteAndSettingsAndKeepsTheMachineFacts) {
  platform::NetWareConfig netware;
  netware.server = "SERVER";
  struct Case {
    const char* what;
    platform::AdapterKind vga;
    std::string oem;
    bool network;
    std::string keptOem;
  } cases[] = {
      {"VESA on a NetWare workstation", platform::AdapterKind::Vesa, "ACME SuperVGA", true, "ACME SuperVGA"},
      {"VGA without VESA", platform::AdapterKind::Vga, "ACME SuperVGA", false, ""},
      {"an OEM text longer than the system information shows", platform::AdapterKind::Vesa,
       std::string(45, 'o') + "END", false, std::string(39, 'o')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MachineConfig config;
    config.vga = c.vga;
    // The OEM text is set for the plain VGA case too, so the empty name expected there shows that
    // the adapter kind decides.
    config.vesaOem = c.oem;
    if (c.network) config.netware = netware;
    // 2000 characters fill an 80 by 25 text screen; the prompt then overwrites its start.
    config.textScreen.assign(2000, ' ');
    const std::string prompt = "C:\\TARVO>hmenue";
    std::copy(prompt.begin(), prompt.end(), config.textScreen.begin());
    ShellMachine m(config);
    m.writeSystemFiles();
    m.writeHost("TARVO.INI", std::string("\x0A\x05\x32\x32\x07", 5));  // a fifth byte is never read
    // A stale value, so that the zero expected below must come from startUp itself.
    toolkit::tk().windows.dialogOpen = 1;

    ASSERT_EQ(m.exitCodeOf(startUp), std::nullopt);
    for (const std::string& name : kSystemFiles) EXPECT_TRUE(m.readOnly(name)) << name;
    // Seed 2 is the content of ANWENDER.PAL, so this tells the user's palette from the standard
    // one, seed 1.
    EXPECT_EQ(m.dacLevels(), ShellMachine::paletteBytes(2));
    const utilities::SettingsRecord& s = utilities::util().settings;
    // The first four bytes in file order: 0x0A is 10, 0x05 is 5 and 0x32 is 50.
    EXPECT_EQ(std::vector<uint16_t>({s.idleMinutes, s.saverType, s.mouseRatioH, s.mouseRatioV}),
              std::vector<uint16_t>({10, 5, 50, 50}));
    EXPECT_EQ(toolkit::tk().windows.dialogOpen, 0);
    EXPECT_EQ(sh().networkPresent, c.network ? 1 : 0);
    EXPECT_EQ(std::string(sh().vesaOemName.data()), c.keptOem);
    // The text screen as it was before the switch to graphics mode, recognised by its prompt.
    const auto& snapshot = device::dev().machine.textSnapshot;
    EXPECT_EQ(std::string(snapshot.begin(), snapshot.begin() + long(prompt.size())), prompt);
    EXPECT_EQ(m.machine().videoBios().currentMode(), 0x12);
    EXPECT_EQ(m.hostFiles(), std::set<std::string>(kSystemFiles.begin(), kSystemFiles.end()));
  }
}

TEST(StartUp, WithoutVgaBothTextsGoToStandardOutputAndOneKeyEndsWithCodeOne) {
  platform::MachineConfig config;
  config.vga = platform::AdapterKind::None;
  ShellMachine m(config);
  std::string out;
  m.machine().setStdoutSink([&out](std::string_view text) { out += text; });
  m.pressAt(300'000, "a");
  EXPECT_EQ(m.exitCodeOf(startUp), 1);
  // Reaching the key's time shows that the program waited for it instead of ending at once.
  EXPECT_GE(m.machine().now(), 300'000u);
  // The two texts follow each other without a line break, and the sink receives the umlaut as
  // UTF-8.
  EXPECT_EQ(out, "Es ist mindestens eine Standard VGA-Karte erforderlichTastendruck f\xC3\xBCr Programmabbruch!");
  EXPECT_TRUE(m.inTextMode());
  EXPECT_EQ(m.hostFiles(), std::set<std::string>{});  // no file checked, no hand-off file
}

TEST(StartUp, TheFirstBadSystemFileGetsItsErrorScreenAndEndsTheProgram) {
  struct Case {
    const char* what;
    size_t bad;
    std::optional<size_t> length;  // nullopt: missing
    const char* shown;             // the red text, with its leading blanks
  } cases[] = {
      {"STANDARD.PAL missing", 0, std::nullopt, "                STANDARD.PAL"},
      {"ANWENDER.PAL missing", 1, std::nullopt, "                ANWENDER.PAL"},
      {"TARVO.INI missing", 2, std::nullopt, "                 TARVO.INI  "},
      {"ANWENDER.PAL one byte short", 1, 766, "                ANWENDER.PAL"},
      {"TARVO.INI of 3 bytes", 2, 3, "                 TARVO.INI  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellMachine m;
    m.writeSystemFiles();
    const std::string badName = kSystemFiles[c.bad];
    std::string badContent;
    if (c.length) {
      // Cutting valid content leaves the length as the sole defect: 766 of 767 bytes, or 3 of 4.
      badContent = m.readHost(badName)->substr(0, *c.length);
      m.writeHost(badName, badContent);
    } else {
      fs::remove(m.path(badName));
    }
    std::vector<uint8_t> screen;
    // Captured before Enter at 300 ms, because the exit returns to text mode. If the capture never
    // ran, the size check below stops the test before the empty vector is indexed.
    m.at(200'000, [&] { screen = m.screenIndices(); });
    m.pressAt(300'000, "Enter");

    EXPECT_EQ(m.exitCodeOf(startUp), 1);
    EXPECT_GE(m.machine().now(), 300'000u);
    EXPECT_TRUE(m.inTextMode());
    ASSERT_EQ(screen.size(), 640u * 480u);

    // The file name in red fills the gap of the first line, and nothing else there is red.
    const auto red = glyphPixels(platform::kFont8x14, 14, 115, 190, c.shown);
    expectDrawn(screen, red, 4);
    // Every glyph pixel is already known to be red, so an equal count over these 14 rows rules out
    // any other red pixel.
    EXPECT_EQ(countColour(screen, 101, 190, 539, 203, 4), red.size());
    expectDrawn(screen, glyphPixels(platform::kFont8x14, 14, 115, 190, "Die Systemdatei"), 0);
    // The literal is split because the "c" after \x84 would otherwise be read as another hex
    // digit.
    expectDrawn(screen, glyphPixels(platform::kFont8x14, 14, 115, 205, "Oberfl\x84" "che Tarvo"), 0);
    const std::string closing = "Programm wird abgebrochen !!!";  // centred: half its width left of 320
    // 29 characters of 8 pixels are 232 wide, so the line starts at 320 - 116 = 204.
    expectDrawn(screen, glyphPixels(platform::kFont8x16, 16, 320 - int(closing.size()) * 4, 290, closing), 0);

    // Checked files and a short one are read-only; later ones were never
    // touched, and a missing one is not left behind empty.
    for (size_t n = 0; n < kSystemFiles.size(); ++n)
      EXPECT_EQ(m.readOnly(kSystemFiles[n]), n < c.bad || (n == c.bad && c.length)) << n;
    if (c.length)
      EXPECT_EQ(m.readHost(badName), badContent);
    else
      EXPECT_FALSE(m.readHost(badName));
    if (c.bad < 2) {
      EXPECT_EQ(m.readHost("TARVO.INI"), std::string("\x0A\x05\x32\x32", 4));
    }
    EXPECT_FALSE(m.readHost("HMTMP.BAT"));
  }
}

TEST_F(ShellTest, TheErrorScreenWaitsForEnterFromTheKeyboardOrTheOkButton) {
  writeSystemFiles();
  fs::remove(path("TARVO.INI"));
  // None of these three keys may end the wait; if one did, the clock would stop short of the 400
  // ms checked below.
  pressAt(100'000, "x");
  pressAt(150'000, "Esc");
  pressAt(200'000, "F5");
  at(400'000, [this] {
    // The OK button's zone, wherever the toolkit placed it.
    for (const toolkit::HotZone& zone : toolkit::tk().zones.slots) {
      // 13 is the code of Enter, which the button's zone yields when clicked.
      if (zone.key != 13) continue;
      machine().mouse().hostPlacePointer(uint16_t((zone.left + zone.right) / 2),
                                         uint16_t((zone.top + zone.bottom) / 2));
      machine().mouse().hostButtons(1);
      return;
    }
    ADD_FAILURE() << "no zone gives Enter";
    // Enter still ends the wait, so a missing zone is reported as a failure instead of leaving
    // startUp waiting.
    machine().keyboard().hostKeyDown(*platform::scanKeyByName("Enter"));
  });
  EXPECT_EQ(exitCodeOf(startUp), 1);
  EXPECT_GE(machine().now(), 400'000u);
  EXPECT_TRUE(inTextMode());
}

TEST_F(ShellTest, ShutDownReturnsToTextModeWithTheStandardPalette) {
  writeSystemFiles();
  startUp();
  // startUp left the file read-only. Making it writable again means the last check can pass only
  // if shutDown protects it anew.
  fs::permissions(path("STANDARD.PAL"), fs::perms::owner_write, fs::perm_options::add);
  shutDown();
  EXPECT_TRUE(inTextMode());
  EXPECT_EQ(dacLevels(), paletteBytes(1));
  EXPECT_TRUE(readOnly("STANDARD.PAL"));
}

}  // namespace
}  // namespace tarvo::shell
