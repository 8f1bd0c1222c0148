/*
 * Checks how the four bytes of TARVO.INI travel between the file and the settings record: idle
 * minutes, saver type, then the horizontal and vertical mouse ratio. Each test works in a fresh
 * directory that the emulated DOS takes as its working directory, then compares the record, the
 * file's bytes and its write permission. The start-up load handles all four bytes in one call. The
 * saver and mouse loads instead leave the file open, so a save comes between such a load and
 * closeSettingsSlot().
 */
#include "utilities/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "common/tempdir.h"
#include "device/device.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "utilities/utilities.h"

namespace tarvo::utilities {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest()
      : machine_(platform::MachineConfig{}, platform::Clock::makeVirtual(platform::MachineConfig{}.time)),
        device_(machine_),
        deviceScope_(device_),
        utilitiesScope_(utilities_) {}

  void SetUp() override { machine_.dos().setWorkingDirectory(dir_.string()); }

  void writeIni(const std::string& bytes) {
    std::ofstream(dir_ / "TARVO.INI", std::ios::binary) << bytes;
    // The temporary stream has been closed by the end of the statement above, so the bytes are
    // written before the write bits go.
    fs::permissions(dir_ / "TARVO.INI", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  }
  std::string ini() const {
    std::ifstream in(dir_ / "TARVO.INI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Looks at the permission bits, so the answer is the same for a user who may write anyway. A
  // missing file counts as not read-only.
  bool iniReadOnly() const {
    struct stat st {};
    if (stat((dir_ / "TARVO.INI").c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0;
  }
  SettingsRecord& settings() { return utilities_.settings; }
  void expectSettings(uint16_t idle, uint16_t saver, uint16_t ratioH, uint16_t ratioV) {
    EXPECT_EQ(settings().idleMinutes, idle);
    EXPECT_EQ(settings().saverType, saver);
    EXPECT_EQ(settings().mouseRatioH, ratioH);
    EXPECT_EQ(settings().mouseRatioV, ratioV);
  }

  // Members are built in this order: the device needs the machine, each scope the object it
  // installs, and dir_ refers into temp_.
  platform::Machine machine_;
  device::Device device_;
  device::DeviceScope deviceScope_;
  Utilities utilities_;
  UtilitiesScope utilitiesScope_;
  tarvo::test::TempDir temp_{"tarvo-settings"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(SettingsTest, StartUpLoadValidatesEachByteWithItsSign) {
  // The all-zero case passes its length because a plain literal would end at the first zero byte
  // and give an empty string.
  struct Case {
    std::string bytes;
    uint16_t idle, saver, ratioH, ratioV;
  } cases[] = {
      {std::string("\x00\x00\x00\x00", 4), 1, 1, 8, 16},
      {"\x0B\x06\x33\x33", 1, 1, 8, 16},  // each one above its bound
      {"\x0A\x05\x32\x32", 10, 5, 50, 50},
      {"\x01\x01\x01\x01", 1, 1, 1, 1},
      {"\xFF\x81\xC8\x80", 1, 1, 8, 16},  // negative, so huge when read unsigned
      {"\x03\x02\x14\x28\x07", 3, 2, 20, 40},  // a fifth byte is never read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // The previous case left the file read-only, so writeIni could not open it again.
    fs::remove(dir_ / "TARVO.INI");
    writeIni(c.bytes);
    // Starts from a writable file, so that the read-only check below shows the load's own effect.
    fs::permissions(dir_ / "TARVO.INI", fs::perms::owner_write, fs::perm_options::add);
    loadSettings();
    expectSettings(c.idle, c.saver, c.ratioH, c.ratioV);
    // Defaults replace bad values in the record only; the file keeps its bytes.
    EXPECT_EQ(ini(), c.bytes);
    EXPECT_TRUE(iniReadOnly());
  }
}

TEST_F(SettingsTest, StartUpLoadHandsTheRatiosToTheMouseDriver) {
  writeIni("\x0A\x05\x32\x19");
  loadSettings();
  uint16_t buttons = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  machine_.mouse().positionAndButtons(buttons, x0, y0);
  machine_.mouse().hostMotion(100, 100);
  machine_.mouse().positionAndButtons(buttons, x1, y1);
  EXPECT_EQ(x1 - x0, 16);  // 100 mickeys x 8 / 50
  EXPECT_EQ(y1 - y0, 32);  // 100 mickeys x 8 / 25
}

TEST_F(SettingsTest, SaverPairIsLoadedAndSavedOnAnOpenSlot) {
  writeIni("\x03\x02\x14\x28");
  // 33 is neither the default 8 nor the file's 20, so either one overwriting it would show.
  settings().mouseRatioH = 33;
  loadSaverSettings();
  EXPECT_FALSE(iniReadOnly());  // open for the window's lifetime
  expectSettings(3, 2, 33, 16);  // the mouse pair untouched
  settings().idleMinutes = 0x0107;  // only the low byte goes to the file
  settings().saverType = 4;
  saveSaverSettings();
  closeSettingsSlot();
  EXPECT_EQ(ini(), "\x07\x04\x14\x28");
  EXPECT_TRUE(iniReadOnly());
}

TEST_F(SettingsTest, MousePairIsLoadedAndSavedOnAnOpenSlot) {
  writeIni("\x03\x02\xC8\x28");
  loadMouseSettings();
  expectSettings(1, 1, 8, 40);  // the saver pair untouched
  settings().mouseRatioH = 12;
  saveMouseSettings();
  closeSettingsSlot();
  EXPECT_EQ(ini(), "\x03\x02\x0C\x28");
  EXPECT_TRUE(iniReadOnly());
}

TEST_F(SettingsTest, AVanishedFileLeavesTheSettingsInUse) {
  // None of these equals its default (1, 1, 8, 16), so a reset would be noticed.
  settings() = SettingsRecord{4, 3, 20, 30};
  loadSaverSettings();  // creates the file empty
  closeSettingsSlot();
  loadMouseSettings();
  closeSettingsSlot();
  expectSettings(4, 3, 20, 30);
  // A missing file reads as empty too; the next check proves that it exists.
  EXPECT_EQ(ini(), "");
  EXPECT_TRUE(iniReadOnly());
}

// Saved after it vanished, the file gets all four bytes, so that the next
// start does not stop on a short settings file.
TEST_F(SettingsTest, SavingAfterTheFileVanishedWritesItWhole) {
  for (const bool saverPair : {true, false}) {
    SCOPED_TRACE(saverPair ? "saver pair" : "mouse pair");
    fs::remove(dir_ / "TARVO.INI");
    settings() = SettingsRecord{4, 3, 20, 30};
    saverPair ? loadSaverSettings() : loadMouseSettings();
    // One value of each pair changes, so the pair that was not loaded must also come from the
    // record: 4, 5, 20, 31.
    settings().saverType = 5;
    settings().mouseRatioV = 31;
    saverPair ? saveSaverSettings() : saveMouseSettings();
    closeSettingsSlot();
    EXPECT_EQ(ini(), "\x04\x05\x14\x1F");
  }
}

}  // namespace
}  // namespace tarvo::utilities
