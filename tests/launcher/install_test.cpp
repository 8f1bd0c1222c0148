// The build installed into a scratch prefix and packaged, and the installed
// programs run from there.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "common/png.h"
#include "process.h"
#include "terminal.h"

namespace tarvo::launcher::test {
namespace {

// These paths are relative to the prefix and compared as one whole set, so a file added to the
// install or dropped from it fails a test until this list changes too. The package test uses the
// same list with "usr/" in front.
const std::set<std::string> kInstalled = {
    "bin/hmenue", "bin/tarvo", "bin/tarvo-run", "libexec/tarvo/LASTSCRN.COM",
    "share/applications/tarvo.desktop", "share/icons/hicolor/256x256/apps/tarvo.png",
    "share/locale/en/LC_MESSAGES/tarvo.mo",
    "share/man/man1/hmenue.1", "share/man/man1/tarvo-run.1", "share/man/man1/tarvo.1",
    "share/tarvo/ANWENDER.PAL", "share/tarvo/HMENUE.BAT", "share/tarvo/HMENUE.INI",
    "share/tarvo/NORMAL.PAL", "share/tarvo/STANDARD.PAL", "share/tarvo/TARVO.INI",
    "share/tarvo/UNTER1.INI"};

// Paths are taken relative to `root`, so the same set fits the scratch prefix and the unpacked
// package. Folders are left out, hence an empty one goes unnoticed.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

class Installed : public ::testing::Test {
 protected:
  // Each test installs afresh from a build tree that must already be built, since `--install`
  // builds nothing. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    Finished f = runProgram({CMAKE_COMMAND_PATH, "--install", TARVO_BUILD_DIR, "--prefix", prefix_.string()},
                            tmp_.root());
    ASSERT_EQ(f.status, 0) << f.out << f.err;
  }
  // Must stay above `prefix_`: members are initialised in the order of declaration, and the
  // initialiser of `prefix_` calls `tmp_.root()`.
  TempDir tmp_;
  fs::path prefix_ = tmp_.root() / "prefix";
};

TEST_F(Installed, LaysOutProgramsDataManualPagesAndDesktopEntry) {
  EXPECT_EQ(filesUnder(prefix_), kInstalled);
  // The set of names says nothing about modes, so the right to execute is asked for separately.
  for (const char* program : {"bin/hmenue", "bin/tarvo", "bin/tarvo-run"})
    EXPECT_EQ(access((prefix_ / program).c_str(), X_OK), 0) << program;
  const std::string desktop = readFile(prefix_ / "share/applications/tarvo.desktop");
  // The newline on both sides makes each entry match a whole line: "TryExec=hmenue" or
  // "Exec=hmenue --x" would not do.
  for (const char* line : {"\nExec=hmenue\n", "\nTerminal=true\n", "\nIcon=tarvo\n", "\nType=Application\n"})
    EXPECT_NE(desktop.find(line), std::string::npos) << line;
  EXPECT_EQ(readFile(prefix_ / "share/tarvo/HMENUE.INI"), readFile(fs::path(TARVO_SOURCE_DIR) / "data/HMENUE.INI"));
}

TEST_F(Installed, HmenueFindsTheInstalledTarvo) {
  // The prefix's own bin folder is not on this PATH, so a search of PATH does not lead hmenue to
  // the tarvo installed beside it.
  Finished f = runProgram({(prefix_ / "bin/hmenue").string(), "--version"}, tmp_.root(),
                          {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, "tarvo " TARVO_VERSION "\n");
}

TEST_F(Installed, AChosenCommandsScreenIsWhatF3ShowsNext) {
  // A tarvo that feeds each start its own script: the first chooses
  // "Uhrzeit" (date), the second opens the last DOS screen and leaves.
  const fs::path xdg = tmp_.root() / "xdg", shot = tmp_.root() / "f3.png";
  // The names follow the wrapper's count: start N runs roundN.txt from this folder, and a third
  // start would find no script.
  writeFile(tmp_.root() / "round1.txt", "wait 1500\nkey u\nwait 3000\n");
  // `colours` has to come before Esc, while the dialog with the DOS screen is still open.
  writeFile(tmp_.root() / "round2.txt", "wait 1500\nkey F3\nwait 1000\ncolours " + shot.string() +
                                            "\nkey Esc\nwait 800\nkey F10\nwait 1000\n");
  const fs::path wrapper = tmp_.root() / "tarvo";
  writeScriptedTarvo(wrapper, tmp_.root(), (prefix_ / "bin/tarvo").string());
  // TARVO puts the wrapper in place of the installed tarvo, which the wrapper then executes.
  // XDG_DATA_HOME keeps the user's folder inside the scratch directory.
  Finished f = runProgram({(prefix_ / "bin/hmenue").string(), "--headless"}, tmp_.root(),
                          {"TARVO=" + wrapper.string(), "XDG_DATA_HOME=" + xdg.string()});
  ASSERT_EQ(f.status, 0) << f.err;

  const fs::path home = xdg / "tarvo", screen = home / "LASTSCRN.TXT";
  EXPECT_TRUE(fs::exists(home / "HMENUE.INI"));
  // The first start gets no textscreen, as no command has run yet; the second gets the screen that
  // "Uhrzeit" left. The wrapper logs its arguments before it adds `--script`, so that option is
  // missing here.
  EXPECT_EQ(readFile(tmp_.root() / "args"), "--dir " + home.string() + " --headless\n--dir " + home.string() +
                                                " --headless --set textscreen=" + screen.string() +
                                                // its wait for Enter finds no terminal here
                                                " --set lastrun.status=2\n");
  const std::string picture = readFile(screen);
  // 25 rows of 80 bytes without line ends: row r begins at byte 80 * r.
  ASSERT_EQ(picture.size(), 2000u);
  const std::time_t now = std::time(nullptr);
  // `tm_year` counts from 1900. The year alone is looked for, so the format of the date does not
  // matter.
  const std::string year = std::to_string(std::localtime(&now)->tm_year + 1900);
  EXPECT_NE(picture.find(year), std::string::npos) << "the line of date";

  // The dialog draws rows 9 pixels apart from (110, 128), 53 columns wide,
  // in colour 7 on black; its black panel ends at y = 348.
  const tarvo::test::Png colours = tarvo::test::readPng(shot.string());
  // These checks are fatal because the loops below read pixels as far as x = 533 and y = 348, one
  // byte each.
  ASSERT_TRUE(colours.ok);
  ASSERT_EQ(colours.channels(), 1);
  ASSERT_EQ(colours.width * colours.height, 640u * 480u);
  for (unsigned r = 0; r < 25; ++r) {
    bool drawn = false;
    // Row r covers y = 128 + 9r to 135 + 9r, without the ninth line between rows. Row 0 is 128 to
    // 135; row 24 would be 344 to 351 and is cut at 348.
    for (unsigned y = 128 + 9 * r; y < 136 + 9 * r && y <= 348; ++y)
      for (unsigned x = 110; x < 110 + 8 * 53; ++x) drawn |= *colours.at(x, y) == 7;
    // Text beyond column 53 lies outside the dialog, so a row with nothing but such text counts as
    // blank.
    const bool text = pictureRow(picture, int(r)).substr(0, 53).find_first_not_of(' ') != std::string::npos;
    EXPECT_EQ(drawn, text) << "row " << r << ": " << pictureRow(picture, r);
  }
}

// The installed hmenue finds the installed LASTSCRN.COM for its DOS mode.
TEST_F(Installed, TheDosModeWritesTheScreenWithTheInstalledDosProgram) {
  const fs::path work = tmp_.root() / "work", wrapper = tmp_.root() / "tarvo";
  fs::create_directories(work);
  // The first start creates the marker "once" and leaves a batch file with DOS line ends. The
  // second finds the marker and exits 1 without a new batch file, and hmenue itself must still end
  // with 0.
  writeFile(wrapper,
            "#!/bin/sh\n"
            "[ -f '" + (tmp_.root() / "once").string() + "' ] && exit 1\n"
            ": >'" + (tmp_.root() / "once").string() + "'\n"
            "printf 'echo HALLO\\r\\n' >'" + (work / "HMTMP.BAT").string() + "'\n",
            true);
  // `timeout` ends a hanging run after 60 seconds, with SIGKILL 5 seconds later, and its own
  // status then fails the check below. The dummy SDL drivers do without display and sound device.
  Finished f = runProgram({"timeout", "-k", "5", "60", (prefix_ / "bin/hmenue").string(), "--dir", work.string(), "--dos", "dosbox",
                           "--dos-drive", (tmp_.root() / "drive").string()},
                          tmp_.root(),
                          {"TARVO=" + wrapper.string(), "HOME=" + tmp_.root().string(), "SDL_VIDEODRIVER=dummy",
                           "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(f.status, 0) << f.err;
  // The blank after HALLO shows that the row is padded, not ended by a line break. A missing file
  // reads as empty and fails here without an exception.
  EXPECT_EQ(readFile(work / "LASTSCRN.TXT").substr(0, 6), "HALLO ") << f.err;
}

TEST_F(Installed, ThePackageHoldsTheSameFilesAndNamesItsLibraries) {
  Finished dpkg = runProgram({"dpkg-deb", "--version"}, tmp_.root());
  if (dpkg.status != 0) GTEST_SKIP() << "no dpkg-deb";
  const fs::path out = tmp_.root() / "package";
  // The package goes into a folder of its own, where the loop below finds it by extension and need
  // not know its full name.
  Finished pack = runProgram({CPACK_COMMAND_PATH, "-G", "DEB", "--config",
                              std::string(TARVO_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.string()},
                             tmp_.root());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  fs::path found;
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().extension() == ".deb") found = entry.path();
  ASSERT_FALSE(found.empty());

  fs::create_directories(tmp_.root() / "unpacked");
  Finished unpack = runProgram({"dpkg-deb", "-x", found.string(), (tmp_.root() / "unpacked").string()}, tmp_.root());
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  std::set<std::string> expected;
  // The package unpacks below usr/: "bin/hmenue" becomes "usr/bin/hmenue".
  for (const auto& file : kInstalled) expected.insert("usr/" + file);
  EXPECT_EQ(filesUnder(tmp_.root() / "unpacked"), expected);

  Finished depends = runProgram({"dpkg-deb", "-f", found.string(), "Depends"}, tmp_.root());
  // A search for the bare name lets a version condition follow it in the Depends field.
  for (const char* library : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libpng16-16", "libvterm0"})
    EXPECT_NE(depends.out.find(library), std::string::npos) << library << " in " << depends.out;

  // The description's lines as written, none begun by a list's ";".
  Finished description = runProgram({"dpkg-deb", "-f", found.string(), "Description"}, tmp_.root());
  EXPECT_EQ(description.out.find(';'), std::string::npos) << description.out;
  EXPECT_NE(description.out.find("\n Tarvo re-creates a menu shell"), std::string::npos) << description.out;
}

}  // namespace
}  // namespace tarvo::launcher::test
