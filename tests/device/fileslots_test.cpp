/*
 * Checks two levels of numbered file slots against real files in a temporary directory. The raw
 * functions accept slots 0 to 19, the guarded ones whose names start with "file" only 2 to 19, and
 * guarded transfers also switch the mouse pointer. Tests mostly prepare files through the host's
 * file system, act through the slots and read the host files back, so a wrong result code and a
 * wrong effect on disk both show. Result 0 is success, 1 a read that ran out of data, 6 an invalid
 * handle and 10 a refused slot or empty transfer.
 */
#include "device/fileslots.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/tempdir.h"
#include "devicetest.h"
#include "platform/dos.h"
#include "platform/mousedriver.h"

namespace tarvo::device {
namespace {

namespace fs = std::filesystem;

// A front end that looks at the pointer's shape each time the machine hands
// it control, which it keeps doing at every call into the machine.
struct PointerWatch : platform::HostLink {
  // Equal neighbours are dropped, but a shape that comes back later is listed again, so 8, 0, 8, 0
  // means two separate switches.
  std::vector<int16_t> hotSpots;  // the shape's hot spot x, at each change
  void deliver(platform::Machine& m) override {
    const int16_t hotX = m.mouse().pointerImage().hotX;
    if (hotSpots.empty() || hotSpots.back() != hotX) hotSpots.push_back(hotX);
    // An empty timer that is already due gives the machine something to serve at its next call, so
    // deliver runs again there and a short-lived shape is not missed.
    m.scheduleTimer(m.now(), [] {});
  }
  // The watch has no events of its own and sleepUntil returns at once, so it observes without
  // adding any waiting.
  uint64_t nextEventTime(const platform::Machine&) override { return kNever; }
  void sleepUntil(platform::Machine&, uint64_t) override {}
};

class FileSlotsTest : public DeviceTest {
 protected:
  // Relative DOS names resolve in the temporary directory from here on, where the host helpers
  // look too.
  void SetUp() override { pc().dos().setWorkingDirectory(dir_.string()); }

  void writeHost(const std::string& name, const std::string& content, bool readOnly = false) {
    // The unnamed stream closes at the end of this statement, so the content is written before the
    // permissions change.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    if (readOnly) fs::permissions(dir_ / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  }
  // A missing file also reads as "", so a test for an empty file needs entries() as well to prove
  // that it exists.
  std::string readHost(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool readOnly(const std::string& name) const {
    struct stat st {};
    stat((dir_ / name).c_str(), &st);
    // 0222 covers the write bits of owner, group and others; a single one left set makes the file
    // count as writable.
    return (st.st_mode & 0222) == 0;
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // The pointer's hot spot x at each change while `run` runs, starting
  // from an arbitrary shape so that a switch to either pointer shows.
  template <typename Run>
  std::vector<int16_t> pointerShapesDuring(Run run) {
    uint16_t masks[32] = {};
    // Hot spot 3 differs from the 8 and 0 of the two pointers under test, so the list begins with
    // 3 and the first real switch adds an entry.
    pc().mouse().setGraphicsPointer(3, 3, masks);
    PointerWatch watch;
    machine_.setHostLink(&watch);
    run();
    // One more service lets the watch see the shape that `run` left behind, even if no machine
    // call followed the last switch.
    machine_.service();
    // The watch is a local object, so the machine must let go of it before this function returns.
    machine_.setHostLink(nullptr);
    return watch.hotSpots;
  }

  tarvo::test::TempDir temp_{"tarvo-slots"};
  // Refers into temp_, which therefore has to be declared, and so constructed, first.
  const fs::path& dir_ = temp_.path();
};

TEST_F(FileSlotsTest, OpeningAMissingFileCreatesItEmpty) {
  EXPECT_EQ(fileOpen("new.dat", 5), 0);
  EXPECT_EQ(entries(), std::set<std::string>{"NEW.DAT"});
  char buffer[10] = {};
  // Asking an empty file for 10 bytes gives 1, the same answer as any read that cannot be filled.
  EXPECT_EQ(fileRead(5, 0, 10, buffer), 1);
  EXPECT_EQ(rawRead(5, 0, 1, buffer), 1);
  EXPECT_EQ(fileClose(5), 0);
  EXPECT_EQ(readHost("NEW.DAT"), "");
}

TEST_F(FileSlotsTest, OpeningAReadOnlyFileClearsItsAttributes) {
  writeHost("MENU.INI", "abcdef", true);
  ASSERT_TRUE(readOnly("MENU.INI"));
  EXPECT_EQ(fileOpen("MENU.INI", 2), 0);
  EXPECT_FALSE(readOnly("MENU.INI"));
  EXPECT_EQ(fileWrite(2, 4, 2, "XY"), 0);
  EXPECT_EQ(fileClose(2), 0);
  EXPECT_FALSE(readOnly("MENU.INI"));
  EXPECT_EQ(readHost("MENU.INI"), "abcdXY");
  // Any nonzero first flag makes the file read-only; here it is 7, and the other two flags stay
  // off.
  EXPECT_EQ(fileSetAttributes("MENU.INI", 7, 0, 0), 0);
  EXPECT_TRUE(readOnly("MENU.INI"));
}

TEST_F(FileSlotsTest, TransfersGoToTheirAbsoluteOffsets) {
  writeHost("DATA.BIN", "0123456789");
  ASSERT_EQ(rawOpen("DATA.BIN", 0), 0);
  char two[3] = {};
  EXPECT_EQ(rawRead(0, 7, 2, two), 0);
  EXPECT_STREQ(two, "78");
  EXPECT_EQ(rawRead(0, 9, 2, two), 1);  // one byte left
  // Offset 12 lies beyond the 10 bytes of the file: the result is the same 1 as for the partial
  // read at 9.
  EXPECT_EQ(rawRead(0, 12, 2, two), 1);
  EXPECT_EQ(rawWrite(0, 2, 2, "ab"), 0);
  EXPECT_EQ(rawRead(0, 1, 2, two), 0);
  EXPECT_STREQ(two, "1a");
  EXPECT_EQ(rawClose(0), 0);
  EXPECT_EQ(readHost("DATA.BIN"), "01ab456789");
}

TEST_F(FileSlotsTest, CreateTruncatesAndAFailedOneClearsTheSlot) {
  writeHost("A.TXT", "alpha");
  fs::create_directory(dir_ / "LOCKED.TXT");  // refused even to root
  ASSERT_EQ(fileOpen("A.TXT", 4), 0);
  // Slot 4 still holds A.TXT here. The failed create must not leave that file reachable, so the
  // read and close below find no handle.
  EXPECT_EQ(fileCreate("LOCKED.TXT", 4), platform::DosFiles::kAccessDenied);
  char five[6] = {};
  EXPECT_EQ(fileRead(4, 0, 5, five), platform::DosFiles::kInvalidHandle);
  EXPECT_EQ(fileClose(4), platform::DosFiles::kInvalidHandle);

  ASSERT_EQ(rawCreate("A.TXT", 4), 0);
  EXPECT_EQ(rawClose(4), 0);
  EXPECT_EQ(readHost("A.TXT"), "");
}

// Read as it is, never emptied: only its writes fail.
TEST_F(FileSlotsTest, AFileWhoseAttributesCannotBeClearedIsReadOnlyNotEmptied) {
  writeHost("ANWENDER.PAL", "levels", true);
  // Set after the file is prepared and just before the open, so that the fault hits the open's
  // attempt to clear the attribute. The open still succeeds, but for reading only.
  pc().dos().files().injectFault({1, platform::DiskFaultKind::IoError});
  EXPECT_EQ(fileOpen("ANWENDER.PAL", 2), 0);
  char bytes[6] = {};
  EXPECT_EQ(fileRead(2, 0, 6, bytes), 0);
  EXPECT_EQ(std::string(bytes, 6), "levels");
  EXPECT_EQ(fileWrite(2, 0, 2, "xy"), platform::DosFiles::kAccessDenied);
  EXPECT_EQ(fileClose(2), 0);
  EXPECT_EQ(readHost("ANWENDER.PAL"), "levels");
}

// A link out of the working directory: its target is read, never written.
TEST_F(FileSlotsTest, AFileLinkedFromOutsideIsReadAndItsWritesRefused) {
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "-outside.ini");
  { std::ofstream(outside, std::ios::binary) << "ABCD"; }
  fs::create_symlink(outside, dir_ / "TARVO.INI");
  ASSERT_EQ(rawOpen("TARVO.INI", 0), 0);
  char bytes[4] = {};
  EXPECT_EQ(rawRead(0, 0, 4, bytes), 0);
  EXPECT_EQ(std::string(bytes, 4), "ABCD");
  EXPECT_EQ(rawWrite(0, 0, 2, "\x05\x02"), platform::DosFiles::kAccessDenied);
  EXPECT_EQ(rawClose(0), 0);
  EXPECT_EQ(rawSetAttributes("TARVO.INI", 1), platform::DosFiles::kAccessDenied);
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ABCD");
  EXPECT_NE(fs::status(outside).permissions() & fs::perms::owner_write, fs::perms::none) << "made read-only";
  // The target lies beside the temporary directory, not in it, so the test deletes it itself.
  fs::remove(outside);
}

// The settings file replaced by a folder while the shell runs: the slot's
// next open fails, and the handle number it had closed goes to HMTMP.BAT.
TEST_F(FileSlotsTest, AClosedOrFailedSlotNeverReachesTheFileThatGotItsHandle) {
  writeHost("TARVO.INI", "ABCD");
  ASSERT_EQ(fileOpen("TARVO.INI", 2), 0);
  EXPECT_EQ(fileClose(2), 0);
  EXPECT_EQ(fileWrite(2, 0, 2, "\x05\x02"), platform::DosFiles::kInvalidHandle);
  fs::remove(dir_ / "TARVO.INI");
  fs::create_directory(dir_ / "TARVO.INI");
  EXPECT_EQ(fileOpen("TARVO.INI", 2), platform::DosFiles::kAccessDenied);
  ASSERT_EQ(fileCreate("HMTMP.BAT", 3), 0);
  // Slot 3 owns HMTMP.BAT now. Had slot 2 kept its old handle number, these two bytes would land
  // in that file, which must end up empty.
  EXPECT_EQ(fileWrite(2, 0, 2, "\x05\x02"), platform::DosFiles::kInvalidHandle);
  EXPECT_EQ(fileClose(2), platform::DosFiles::kInvalidHandle);
  EXPECT_EQ(fileClose(3), 0);
  EXPECT_EQ(readHost("HMTMP.BAT"), "");
}

// DOS hands a closed handle's number to the next file; a slot whose open
// failed after a close must not reach that file.
TEST_F(FileSlotsTest, AClosedSlotReachesNoLaterFile) {
  // Uses the raw level and slot 1, which the guarded functions refuse, so the rule is shown to
  // hold below the guard too.
  writeHost("A.TXT", "alpha");
  writeHost("B.TXT", "bravo");
  fs::create_directory(dir_ / "DIR.PAL");
  ASSERT_EQ(rawOpen("A.TXT", 1), 0);
  EXPECT_EQ(rawClose(1), 0);
  EXPECT_NE(rawOpen("DIR.PAL", 1), 0);
  ASSERT_EQ(rawOpen("B.TXT", 2), 0);
  EXPECT_EQ(rawWrite(1, 0, 5, "XXXXX"), fileresult::kInvalidHandle);
  EXPECT_EQ(rawClose(1), fileresult::kInvalidHandle);
  EXPECT_EQ(rawClose(2), 0);
  EXPECT_EQ(readHost("A.TXT"), "alpha");
  EXPECT_EQ(readHost("B.TXT"), "bravo");
}

TEST_F(FileSlotsTest, GuardedOperationsRefuseSlotsAndEmptyTransfers) {
  writeHost("KEEP.DAT", "keep");
  ASSERT_EQ(rawOpen("KEEP.DAT", 1), 0);  // a slot of the raw level only
  ASSERT_EQ(rawOpen("KEEP.DAT", 3), 0);
  // Slot 1 is open but below the guarded range, slot 20 is above it, and slot 3 is valid but has
  // nothing to transfer.
  struct Case {
    uint16_t slot, count;
  } cases[] = {{1, 4}, {20, 4}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " count " << c.count);
    char buffer[4] = {'-', '-', '-', '-'};
    const auto shapes = pointerShapesDuring([&] {
      EXPECT_EQ(fileRead(c.slot, 0, c.count, buffer), 10);
      EXPECT_EQ(fileWrite(c.slot, 0, c.count, "XXXX"), 10);
    });
    // A refused call switches the pointer too: 8 and back to 0 for the read, then the same for the
    // write.
    EXPECT_EQ(shapes, (std::vector<int16_t>{3, 8, 0, 8, 0}));
    EXPECT_EQ(std::string(buffer, 4), "----");
  }
  EXPECT_EQ(fileOpen("OTHER.DAT", 1), 10);
  EXPECT_EQ(fileCreate("OTHER.DAT", 20), 10);
  EXPECT_EQ(fileClose(1), 10);
  EXPECT_EQ(readHost("KEEP.DAT"), "keep");
  // OTHER.DAT is absent because the slot is refused before any file is created.
  EXPECT_EQ(entries(), std::set<std::string>{"KEEP.DAT"});
}

TEST_F(FileSlotsTest, AGuardedTransferShowsTheBusyPointerWhileItRuns) {
  writeHost("KEEP.DAT", "keep");
  // 19 is the highest slot the guard lets through.
  ASSERT_EQ(fileOpen("KEEP.DAT", 19), 0);
  char buffer[4] = {};
  const auto shapes = pointerShapesDuring([&] { EXPECT_EQ(fileRead(19, 0, 4, buffer), 0); });
  EXPECT_EQ(shapes, (std::vector<int16_t>{3, 8, 0}));
  EXPECT_EQ(std::string(buffer, 4), "keep");
}

TEST_F(FileSlotsTest, ASlotNeverOpenedReachesNoStandardHandle) {
  std::string console;
  machine_.setStdoutSink([&](std::string_view s) { console += s; });
  char buffer[4] = {};
  for (uint16_t slot : {0, 2, 19}) {
    SCOPED_TRACE(slot);
    // 6 is the DOS error for an invalid handle. An unused slot must give it rather than pass on a
    // number such as 0 or 1, which DOS has open as standard input and output.
    EXPECT_EQ(rawWrite(slot, 0, 4, "text"), 6);
    EXPECT_EQ(rawRead(slot, 0, 4, buffer), 6);
    EXPECT_EQ(rawClose(slot), 6);
  }
  EXPECT_EQ(fileWrite(2, 0, 4, "text"), 6);
  EXPECT_EQ(rawWrite(20, 0, 4, "text"), 10);
  EXPECT_EQ(rawOpen("FILE.DAT", 20), 10);
  EXPECT_EQ(console, "");
  EXPECT_EQ(pc().dos().closeFile(0), 0);  // standard input is still open
}

TEST_F(FileSlotsTest, RenameReplacesAnExistingTarget) {
  writeHost("NEU.INI", "new");
  writeHost("ALT.INI", "old", true);
  // The target is read-only and still gives way; the lower-case old name finds NEU.INI.
  EXPECT_EQ(fileRename("neu.ini", "ALT.INI"), 0);
  EXPECT_EQ(entries(), std::set<std::string>{"ALT.INI"});
  EXPECT_EQ(readHost("ALT.INI"), "new");
}

TEST_F(FileSlotsTest, AFailedRenameLosesNoFile) {
  struct Case {
    const char* oldName;
    const char* newName;
    uint16_t result;
    bool targetReadOnly;
  } cases[] = {
      // Without the old file nothing at all happens.
      {"GONE.INI", "ALT.INI", platform::DosFiles::kFileNotFound, true},
      // Onto itself: the target is the old file, and it must come back.
      {"ALT.INI", "alt.ini", platform::DosFiles::kFileNotFound, false},
      // A directory is not replaced.
      {"ALT.INI", "SUB", platform::DosFiles::kAccessDenied, false},
  };
  fs::create_directory(dir_ / "SUB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    writeHost("ALT.INI", "old", true);
    EXPECT_EQ(fileRename(c.oldName, c.newName), c.result);
    EXPECT_EQ(entries(), (std::set<std::string>{"ALT.INI", "SUB"}));
    EXPECT_EQ(readHost("ALT.INI"), "old");
    // Only the missing old file leaves the attribute alone; in the other two cases ALT.INI is the
    // old file and ends up writable although the rename fails.
    EXPECT_EQ(readOnly("ALT.INI"), c.targetReadOnly);
    // Makes ALT.INI writable again so that writeHost can replace it in the next round.
    fs::permissions(dir_ / "ALT.INI", fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(FileSlotsTest, RemoveDeletesAReadOnlyFile) {
  writeHost("HMTMP.BAT", "x", true);
  // DOS refuses to delete a read-only file, so fileRemove has to clear the attribute first.
  EXPECT_EQ(fileRemove("HMTMP.BAT"), 0);
  EXPECT_EQ(entries(), std::set<std::string>{});
  EXPECT_EQ(fileRemove("HMTMP.BAT"), platform::DosFiles::kFileNotFound);
}

TEST_F(FileSlotsTest, AttributeFlagsCombineIntoTheDosBits) {
  writeHost("SYS.DAT", "");
  // Each flag counts as on or off, whatever its value: 0, 5, 9 gives no read-only bit, hidden (2)
  // and system (4), together 6.
  ASSERT_EQ(fileSetAttributes("SYS.DAT", 0, 5, 9), 0);
  uint16_t attributes = 0;
  ASSERT_EQ(pc().dos().getAttributes("SYS.DAT", attributes), 0);
  if (attributes == 0) GTEST_SKIP() << "no extended attributes for hidden and system here";
  EXPECT_EQ(attributes, 6);
  EXPECT_FALSE(readOnly("SYS.DAT"));
}

}  // namespace
}  // namespace tarvo::device
