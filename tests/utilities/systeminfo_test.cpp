/*
 * Checks the system information window by its pixels: what it prints for a detected machine, what
 * closes it, and that it stays shut over another dialog. The tests fill `device_.machine.info` and
 * `oem_`, then open the window through WindowRig, which feeds it timed inputs and samples the
 * screen while it is up. Expected texts are drawn separately and compared as patterns of black
 * pixels. Where the window does open, the inputs must end with one that closes it, or the rig ends
 * the program and the test fails.
 */
#include "utilities/systeminfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/machine.h"
#include "windowrig.h"

namespace tarvo::utilities {
namespace {

using device::align::kCentred;
using device::align::kTop;
using Text = WindowRig::Text;

class SystemInfoTest : public WindowRig {
 public:
  void open(std::vector<Input> inputs) {
    runWith([this] { runSystemInfo(oem_.c_str()); }, std::move(inputs));
  }
  // The window gets a bare pointer into this string, so it must not change while the window is
  // open.
  std::string oem_;
};

// The inside of each value box, and the screen saver note beside them.
constexpr toolkit::Rect kProcessor{211, 146, 289, 160}, kSystem{401, 146, 499, 160}, kEms{211, 171, 369, 185},
    kXms{211, 191, 369, 205}, kAdapter{211, 226, 519, 240}, kNote{374, 166, 535, 208};

// The first two lines are what detection reports, the rest what the window should print. Versions
// are major times 100 plus minor: 622 prints as 6.22, 102 as 1.02.
struct Machine {
  uint16_t cpuClass, coprocessor, dosVersion, ems, xms, adapter, vesaVersion;
  const char* oem;
  std::vector<Text> processor;
  std::string system, adapterLine;
};

TEST_F(SystemInfoTest, ShowsTheMachineAsDetected) {
  const std::string longOem = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc";  // 39, as start-up keeps it
  // The rows sit on the edges of the choices: DOS 499 against 500, and an upper-case TRIDENT,
  // which gets a fixed name, against mixed case, which is printed as it stands. The 39-character
  // name is cut to its first 27. Class 5 ignores the coprocessor, and class 1 leaves the processor
  // box empty.
  const Machine machines[] = {
      {4, 1, 622, 0, 1, 0, 0, "", {{240, 146, "'486"}, {270, 146, "DX"}}, "MS-DOS 6.22",
       "Standard VGA (kein VESA ROM-BIOS)"},
      {4, 0, 500, 1, 0, 1, 102, "Tarvo Virtual VGA", {{240, 146, "'486"}, {270, 146, "SX"}}, "MS-DOS 5.00",
       "VESA: Tarvo Virtual VGA 1.02"},
      {3, 1, 499, 0, 0, 1, 200, "ACME TRIDENT TVGA", {{240, 146, "'386"}, {270, 146, "DX"}}, "unter 5.0 ",
       "VESA: Trident 8900/9000 VGA 2.00"},
      {3, 0, 630, 1, 1, 1, 120, "Trident mixed case", {{240, 146, "'386"}, {270, 146, "SX"}}, "PC-DOS 6.30",
       "VESA: Trident mixed case 1.20"},
      {2, 1, 642, 0, 1, 1, 300, longOem.c_str(), {{240, 146, "'286"}, {265, 146, "+287"}}, "PTS-DOS 6.42",
       "VESA: ABCDEFGHIJKLMNOPQRSTUVWXYZ0 3.00"},
      {2, 0, 651, 1, 0, 0, 0, "", {{240, 146, "'286"}}, "PTS-DOS 6.51", "Standard VGA (kein VESA ROM-BIOS)"},
      {5, 1, 650, 0, 1, 0, 0, "", {{240, 146, "Pentium"}}, "PTS-DOS 6.50", "Standard VGA (kein VESA ROM-BIOS)"},
      {5, 0, 710, 0, 1, 0, 0, "", {{240, 146, "Pentium"}}, "MS-DOS 7.10", "Standard VGA (kein VESA ROM-BIOS)"},
      {0, 0, 330, 0, 0, 0, 0, "", {{240, 146, "< 286"}}, "unter 5.0 ", "Standard VGA (kein VESA ROM-BIOS)"},
      {1, 0, 330, 0, 0, 0, 0, "", {}, "unter 5.0 ", "Standard VGA (kein VESA ROM-BIOS)"},
  };
  for (const Machine& m : machines) {
    SCOPED_TRACE(m.system + " / " + m.adapterLine);
    device::MachineInfo& info = device_.machine.info;
    info.cpuClass = m.cpuClass;
    info.coprocessor = m.coprocessor;
    info.dosVersion = m.dosVersion;
    info.emsPresent = m.ems;
    info.xmsPresent = m.xms;
    info.adapter = m.adapter;
    info.vesaVersion = m.vesaVersion;
    oem_ = m.oem;
    std::vector<std::vector<bool>> shown;
    // Sampled while the window is up but compared after it has closed, because inkOfTexts() paints
    // over the lower right corner of the screen.
    open({look([&](WindowRig& t) {
            for (toolkit::Rect r : {kProcessor, kSystem, kEms, kXms, kAdapter, kNote}) shown.push_back(t.inkOf(r));
          }),
          press(kEnter)});
    ASSERT_EQ(shown.size(), 6u);
    // Both strings are 17 characters long. The leading spaces count when the text is centred, so
    // they belong to the expected picture.
    const auto installed = [](uint16_t present) { return present ? "      installiert" : "nicht installiert"; };
    EXPECT_EQ(shown[0], inkOfTexts(kProcessor, m.processor, kCentred, kTop)) << "processor";
    EXPECT_EQ(shown[1], inkOfTexts(kSystem, {{450, 146, m.system}}, kCentred, kTop)) << "system";
    EXPECT_EQ(shown[2], inkOfTexts(kEms, {{290, 171, installed(m.ems)}}, kCentred, kTop)) << "EMS";
    EXPECT_EQ(shown[3], inkOfTexts(kXms, {{290, 191, installed(m.xms)}}, kCentred, kTop)) << "XMS";
    EXPECT_EQ(shown[4], inkOfTexts(kAdapter, {{365, 226, m.adapterLine}}, kCentred, kTop)) << "adapter";
    const std::vector<Text> note =
        m.xms ? std::vector<Text>{{460, 168, "Bildschirmschoner"}, {460, 181, "verwendet 152kB"}, {460, 194, "XMS-Speicher"}}
              : std::vector<Text>{{460, 168, "Bildschirmschoner"}, {460, 181, "'Blank_Screen' da"},
                                  {460, 194, "kein XMS-Speicher"}};
    std::vector<Text> noteAndArrow = note;
    noteAndArrow.push_back({373 + 8, 181, ">>"});  // centred: the arrow's two cells from 373
    EXPECT_EQ(shown[5], inkOfTexts(kNote, noteAndArrow, kCentred, kTop)) << "note";
  }
}

// Only Enter, Esc and the OK button close it; the caller's screen and
// drawing state come back, and readCommand is told to go on waiting.
TEST_F(SystemInfoTest, ClosesOnlyOnEnterEscOrOk) {
  const std::vector<uint8_t> before = screen();
  // Unusual values, so that a window that merely reset the drawing state instead of restoring it
  // would fail.
  device::setFont(2, 1);
  device::setTextColour(9);
  device::setTextAlign(2, 0);
  const device::DrawState state = device_.draw;
  const platform::FarPtr glyphs = device_.text.glyphTable;
  for (Input close : {press(kEnter), press(kEsc), zone(device::key::kEnter)}) {
    // Stays -1 if the look never runs, which keeps that case apart from a window already closed,
    // 0.
    int openAfterOthers = -1;
    open({key('x'), press(kF9), press(kTab), at(320, 200), key('O'),
          look([&](WindowRig& t) { openAfterOthers = t.toolkit_.windows.dialogOpen; }), close});
    EXPECT_EQ(openAfterOthers, 1);
    EXPECT_EQ(toolkit_.windows.dialogOpen, 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(device_.draw.font, state.font);
    EXPECT_EQ(device_.draw.textColour, state.textColour);
    EXPECT_EQ(device_.draw.horizontalAlign, state.horizontalAlign);
    EXPECT_EQ(device_.text.glyphTable, glyphs);
    EXPECT_EQ(toolkit_.lastLookup.left, 100);
    EXPECT_EQ(toolkit_.lastLookup.enabled, 0);
  }
}

TEST_F(SystemInfoTest, ReturnsAtOnceWhileADialogIsOpen) {
  // With no inputs, a window that did open would wait until the rig's deadline and fail there.
  expectNothingOverADialog([this] { open({}); });
}

}  // namespace
}  // namespace tarvo::utilities
