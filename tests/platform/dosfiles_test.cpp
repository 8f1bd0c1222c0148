/*
 * Checks the DOS file services against a real temporary directory on the host. The tests act
 * through Dos and look at the result with plain host calls, or prepare files on the host and read
 * them through Dos, so that one side verifies the other. The services return 0 or a DOS error
 * code; handles, byte counts, positions and attributes come back through reference arguments. What
 * is at stake is the mapping between the two worlds: names, permissions, extended attributes,
 * links and errors.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "common/tempdir.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so handles, fault counters and directory
// contents don't carry over from one test to the next.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dos().setWorkingDirectory(dir_.string()); }

  Dos& dos() { return machine_.dos(); }
  fs::path path(const std::string& name) const { return dir_ / name; }
  // The name is used exactly as given, past the DOS rules for case and length. The temporary
  // stream closes at the end of the statement, so the content is in the file before the next DOS
  // call.
  void writeHost(const std::string& name, const std::string& content) {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // A file that can't be opened also gives an empty string, so an empty result alone does not
  // prove that the file exists.
  std::string readHost(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A set makes the comparison independent of the order in which the host lists the directory.
  // Names keep the host's spelling, and subdirectories are included.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // Gives the permission bits alone, following links. If stat fails, the zeroed structure makes
  // the result 0.
  mode_t mode(const std::string& name) const {
    struct stat st {};
    stat(path(name).c_str(), &st);
    return st.st_mode & 0777;
  }
  // Support depends on the file system that holds the temporary directory, so it is tried on a
  // real file there. The probe is removed again to keep it out of entries().
  bool xattrSupported() {
    writeHost("probe", "");
    bool ok = setxattr(path("probe").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
    fs::remove(path("probe"));
    return ok;
  }
  // The value carries no terminating NUL of its own, so the returned length sets the end of the
  // string. A failed call, as for a missing attribute, gives "(none)".
  std::string xattr(const std::string& name) const {
    char buf[32];
    ssize_t n = getxattr(path(name).c_str(), "user.DOSATTRIB", buf, sizeof buf);
    return n < 0 ? std::string("(none)") : std::string(buf, size_t(n));
  }

  Machine machine_{MachineConfig{}, Clock::makeVirtual({})};
  tarvo::test::TempDir temp_{"tarvo-dos"};
  // Bound to temp_ on construction, so it has to be declared after it.
  const fs::path& dir_ = temp_.path();
};

TEST_F(DosFilesTest, WritesAndReadsAtPositions) {
  uint16_t h = 0, moved = 0;
  uint32_t pos = 0;
  ASSERT_EQ(dos().createFile("data.bin", 0, h), 0);
  EXPECT_EQ(h, 5);  // after the five standard handles
  ASSERT_EQ(dos().writeFile(h, "HELLO", 5, moved), 0);
  EXPECT_EQ(moved, 5);
  // Seeking past the end is allowed and does not itself fail: the file has 5 bytes here, and the
  // write at 10 makes it 11 with a gap of zeros.
  ASSERT_EQ(dos().seek(h, 0, 10, pos), 0);
  EXPECT_EQ(pos, 10u);
  ASSERT_EQ(dos().writeFile(h, "X", 1, moved), 0);
  ASSERT_EQ(dos().seek(h, 0, 1, pos), 0);
  ASSERT_EQ(dos().writeFile(h, "a", 1, moved), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // The length is given because the string contains NULs, at which it would otherwise end. The
  // name was created as "data.bin" but stands on the host in upper case.
  EXPECT_EQ(readHost("DATA.BIN"), std::string("HaLLO\0\0\0\0\0X", 11));

  ASSERT_EQ(dos().openFile("DATA.BIN", 0, h), 0);
  char buf[32] = {};
  // Offsets are signed values in an unsigned argument: counted from the end of 11 bytes, -1 leads
  // to 10.
  ASSERT_EQ(dos().seek(h, 2, uint32_t(-1), pos), 0);  // one before the end
  EXPECT_EQ(pos, 10u);
  ASSERT_EQ(dos().readFile(h, buf, 8, moved), 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(buf[0], 'X');
  ASSERT_EQ(dos().readFile(h, buf, 8, moved), 0);  // at the end
  EXPECT_EQ(moved, 0);
  // Origin 1 counts from the current position. The reads left it at 11, and the one that found
  // nothing did not move it, so 11 - 9 = 2.
  ASSERT_EQ(dos().seek(h, 1, uint32_t(-9), pos), 0);
  EXPECT_EQ(pos, 2u);
  ASSERT_EQ(dos().readFile(h, buf, 3, moved), 0);
  EXPECT_EQ(std::string(buf, moved), "LLO");
  ASSERT_EQ(dos().seek(h, 0, 100, pos), 0);  // past the end reads nothing
  ASSERT_EQ(dos().readFile(h, buf, 8, moved), 0);
  EXPECT_EQ(moved, 0);
  // Only the origins 0, 1 and 2 exist: start, current position and end.
  EXPECT_EQ(dos().seek(h, 3, 0, pos), DosFiles::kInvalidFunction);
  EXPECT_EQ(dos().closeFile(h), 0);
}

TEST_F(DosFilesTest, NamesMatchWithoutRegardToCase) {
  // The host file is in lower case, as a user may have copied it, while the program asks in upper
  // case.
  writeHost("hmenue.ini", "menu");
  uint16_t h = 0, moved = 0;
  char buf[8] = {};
  ASSERT_EQ(dos().openFile("HMENUE.INI", 0, h), 0);
  ASSERT_EQ(dos().readFile(h, buf, 8, moved), 0);
  EXPECT_EQ(std::string(buf, moved), "menu");
  ASSERT_EQ(dos().closeFile(h), 0);

  // Create truncates the file that is there, under its own name.
  ASSERT_EQ(dos().createFile("Hmenue.Ini", 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // Still one entry in its old spelling: a create that differs in case must not put a second file
  // beside the first.
  EXPECT_EQ(entries(), std::set<std::string>{"hmenue.ini"});
  EXPECT_EQ(readHost("hmenue.ini"), "");

  // New files get upper-case names, also for the letters of code page 437.
  ASSERT_EQ(dos().createFile("tarvo.ini", 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  ASSERT_EQ(dos().createFile("men\x81.ini", 0, h), 0);  // menü.ini
  ASSERT_EQ(dos().writeFile(h, "u", 1, moved), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // The upper-case rule works on code page bytes, 0x81 to 0x9A, and the result is then turned into
  // UTF-8 for the host.
  EXPECT_EQ(entries(), (std::set<std::string>{"hmenue.ini", "TARVO.INI", "MENÜ.INI"}));
  ASSERT_EQ(dos().openFile("MEN\x9A.INI", 0, h), 0);  // MENÜ.INI
  ASSERT_EQ(dos().readFile(h, buf, 8, moved), 0);
  EXPECT_EQ(std::string(buf, moved), "u");
  ASSERT_EQ(dos().closeFile(h), 0);

  // A longer name is cut to 8.3 as DOS does.
  ASSERT_EQ(dos().createFile("longfilename.text", 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // Eight characters of the base and three of the extension remain.
  EXPECT_TRUE(entries().count("LONGFILE.TEX"));
}

TEST_F(DosFilesTest, HostNamesThatAreNotThatNameDoNotMatch) {
  writeHost("hmenue.ini.bak", "x");
  writeHost("hmenue", "x");
  writeHost("longfilename.txt", "x");
  uint16_t h, attributes;
  // Neither the longer "hmenue.ini.bak" nor the bare "hmenue" may pass for this name.
  EXPECT_EQ(dos().openFile("HMENUE.INI", 0, h), DosFiles::kFileNotFound);
  // The cut to 8.3 applies to the name the program passes, not to the names on the host, so a long
  // host name can't be reached by its shortened form.
  EXPECT_EQ(dos().openFile("LONGFILE.TXT", 0, h), DosFiles::kFileNotFound);
  EXPECT_EQ(dos().getAttributes("HMENUE.IN", attributes), DosFiles::kFileNotFound);
}

TEST_F(DosFilesTest, NamesOutsideTheWorkingDirectoryOrNotDosAreRefused) {
  // SUB exists so that "SUB/X.TXT" is refused for being a path and not for lack of the directory.
  fs::create_directory(path("SUB"));
  // Among these are the empty name, dot names, paths with either slash, a drive, a second dot, a
  // blank, wildcards, a name with no base, a control character and punctuation DOS does not allow.
  const char* bad[] = {"",         ".",        "..",     "SUB/X.TXT", "..\\X.TXT", "../X.TXT",
                       "C:X.TXT",  "A.B.C",    "FI LE",  "*.INI",     "A?.INI",    ".INI",
                       "A\x01.TXT", "A\"B",    "A+B",    "A|B",       "A<B",       "A,B"};
  for (const char* name : bad) {
    uint16_t h = 0, attributes = 0;
    // A bad name gives kPathNotFound, unlike a proper name that is missing, which gives
    // kFileNotFound.
    EXPECT_EQ(dos().createFile(name, 0, h), DosFiles::kPathNotFound) << name;
    EXPECT_EQ(dos().openFile(name, 0, h), DosFiles::kPathNotFound) << name;
    EXPECT_EQ(dos().getAttributes(name, attributes), DosFiles::kPathNotFound) << name;
    EXPECT_EQ(dos().setAttributes(name, 0), DosFiles::kPathNotFound) << name;
    EXPECT_EQ(dos().deleteFile(name), DosFiles::kPathNotFound) << name;
    EXPECT_EQ(dos().renameFile(name, "OK.TXT"), DosFiles::kPathNotFound) << name;
  }
  EXPECT_EQ(entries(), std::set<std::string>{"SUB"});
  EXPECT_TRUE(fs::is_empty(path("SUB")));
  // "..\X.TXT" and "../X.TXT" would have landed here.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "X.TXT"));
}

TEST_F(DosFilesTest, DeviceNamesOpenDevicesNotFiles) {
  std::string out;
  machine_.setStdoutSink([&](std::string_view s) { out += s; });
  uint16_t h = 0, moved = 0, attributes = 0;
  // The extension does not matter: "nul.txt" is still the device NUL, so no file of that name
  // appears.
  ASSERT_EQ(dos().createFile("nul.txt", 0, h), 0);
  ASSERT_EQ(dos().writeFile(h, "gone", 4, moved), 0);
  // NUL drops the bytes but reports them all as written, so the program sees no short write.
  EXPECT_EQ(moved, 4);
  ASSERT_EQ(dos().closeFile(h), 0);
  ASSERT_EQ(dos().openFile("CON", 1, h), 0);
  ASSERT_EQ(dos().writeFile(h, "shown", 5, moved), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  EXPECT_EQ(out, "shown");
  // Device names are recognised in either case and with an extension. They can't be deleted,
  // renamed or asked for attributes.
  for (const char* name : {"CON", "PRN", "LPT1.DAT", "com2", "AUX", "NUL"}) {
    EXPECT_EQ(dos().deleteFile(name), DosFiles::kAccessDenied) << name;
    EXPECT_EQ(dos().getAttributes(name, attributes), DosFiles::kAccessDenied) << name;
    EXPECT_EQ(dos().renameFile(name, "X.TXT"), DosFiles::kAccessDenied) << name;
  }
  EXPECT_TRUE(entries().empty());

  // A name ends at its NUL, as DOS reads it.
  ASSERT_EQ(dos().createFile(std::string_view("A.TXT\0/junk", 11), 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // The view is 11 bytes long and includes the NUL. The slash behind it does not count, or the
  // name would be refused as a path.
  EXPECT_EQ(entries(), std::set<std::string>{"A.TXT"});
}

TEST_F(DosFilesTest, ErrorCodes) {
  uint16_t h = 0, moved = 0, attributes = 0;
  uint32_t pos = 0;
  char buf[4];
  EXPECT_EQ(dos().openFile("MISSING.TXT", 2, h), DosFiles::kFileNotFound);
  EXPECT_EQ(dos().getAttributes("MISSING.TXT", attributes), DosFiles::kFileNotFound);
  EXPECT_EQ(dos().setAttributes("MISSING.TXT", 1), DosFiles::kFileNotFound);
  EXPECT_EQ(dos().deleteFile("MISSING.TXT"), DosFiles::kFileNotFound);
  EXPECT_EQ(dos().renameFile("MISSING.TXT", "OTHER.TXT"), DosFiles::kFileNotFound);
  // The failed calls, the rename included, leave nothing behind.
  EXPECT_TRUE(entries().empty());

  // A directory is not a file.
  fs::create_directory(path("sub"));
  EXPECT_EQ(dos().openFile("SUB", 0, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().createFile("SUB", 0, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().deleteFile("SUB"), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().setAttributes("SUB", 0), DosFiles::kAccessDenied);
  // Asking for attributes works on a directory, where opening, creating, deleting and setting
  // attributes do not.
  ASSERT_EQ(dos().getAttributes("SUB", attributes), 0);
  EXPECT_EQ(attributes, DosFiles::kDirectory);

  // Handles that are not open.
  EXPECT_EQ(dos().readFile(19, buf, 4, moved), DosFiles::kInvalidHandle);
  EXPECT_EQ(dos().writeFile(19, buf, 4, moved), DosFiles::kInvalidHandle);
  EXPECT_EQ(dos().seek(19, 0, 0, pos), DosFiles::kInvalidHandle);
  EXPECT_EQ(dos().closeFile(19), DosFiles::kInvalidHandle);
  // 19 is the last slot of the table and merely closed, while 200 lies beyond the table. Both must
  // give the same error.
  EXPECT_EQ(dos().closeFile(200), DosFiles::kInvalidHandle);
  ASSERT_EQ(dos().createFile("A.TXT", 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // A second close finds the slot empty.
  EXPECT_EQ(dos().closeFile(h), DosFiles::kInvalidHandle);
  EXPECT_EQ(dos().writeFile(h, buf, 4, moved), DosFiles::kInvalidHandle);

  // Access modes: a handle reads or writes only as it was opened.
  EXPECT_EQ(dos().openFile("A.TXT", 3, h), DosFiles::kInvalidAccessCode);
  // Modes are 0 for reading, 1 for writing and 2 for both; 3 was refused above before any handle
  // was given out.
  ASSERT_EQ(dos().openFile("A.TXT", 0, h), 0);
  EXPECT_EQ(dos().writeFile(h, "x", 1, moved), DosFiles::kAccessDenied);
  ASSERT_EQ(dos().closeFile(h), 0);
  ASSERT_EQ(dos().openFile("A.TXT", 1, h), 0);
  EXPECT_EQ(dos().readFile(h, buf, 1, moved), DosFiles::kAccessDenied);
  ASSERT_EQ(dos().closeFile(h), 0);

  // A working directory that is not there.
  dos().setWorkingDirectory((dir_ / "gone").string());
  // The directory is missing, so the error concerns the path, not the file as with a missing name
  // in an existing directory.
  EXPECT_EQ(dos().openFile("A.TXT", 0, h), DosFiles::kPathNotFound);
  EXPECT_EQ(dos().createFile("A.TXT", 0, h), DosFiles::kPathNotFound);
}

TEST_F(DosFilesTest, TheHandleTableHoldsTwentyHandles) {
  writeHost("A.TXT", "a");
  std::vector<uint16_t> handles;
  uint16_t h = 0;
  // Twenty slots less the five standard handles leave 15, numbered 5 to 19. Opening the same file
  // repeatedly takes a new slot each time.
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(dos().openFile("A.TXT", 0, h), 0);
    handles.push_back(h);
  }
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  EXPECT_EQ(dos().openFile("A.TXT", 0, h), DosFiles::kTooManyOpenFiles);
  EXPECT_EQ(dos().createFile("B.TXT", 0, h), DosFiles::kTooManyOpenFiles);
  // With no handle free, create must fail without leaving an empty file on the host.
  EXPECT_FALSE(fs::exists(path("B.TXT")));

  // The lowest free handle is reused, a closed standard handle included.
  ASSERT_EQ(dos().closeFile(9), 0);
  ASSERT_EQ(dos().openFile("A.TXT", 0, h), 0);
  EXPECT_EQ(h, 9);
  ASSERT_EQ(dos().closeFile(0), 0);
  ASSERT_EQ(dos().openFile("A.TXT", 0, h), 0);
  // DOS programs redirect a standard handle this way: close it, then open a file that takes its
  // number.
  EXPECT_EQ(h, 0);
}

TEST_F(DosFilesTest, ReadOnlyIsTheWritePermission) {
  writeHost("SYS.INI", "1234");
  // The mode is set outright so that the umask of the test run has no influence on the values
  // below.
  fs::permissions(path("SYS.INI"), fs::perms(0664));
  ASSERT_EQ(dos().setAttributes("sys.ini", DosFiles::kReadOnly | DosFiles::kArchive), 0);
  // Read-only clears the write bits of owner, group and others: 0664 becomes 0444.
  EXPECT_EQ(mode("SYS.INI"), 0444u);
  uint16_t attributes = 0, h = 0;
  ASSERT_EQ(dos().getAttributes("SYS.INI", attributes), 0);
  // The archive bit was accepted when set, but it is not reported back.
  EXPECT_EQ(attributes, DosFiles::kReadOnly);

  // Refused although the host would let the superuser write.
  EXPECT_EQ(dos().openFile("SYS.INI", 1, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().openFile("SYS.INI", 2, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().createFile("SYS.INI", 0, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().deleteFile("SYS.INI"), DosFiles::kAccessDenied);
  // The refused create must not have truncated the file first.
  EXPECT_EQ(readHost("SYS.INI"), "1234");
  ASSERT_EQ(dos().openFile("SYS.INI", 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);

  ASSERT_EQ(dos().setAttributes("SYS.INI", 0), 0);
  EXPECT_EQ(mode("SYS.INI"), 0644u);  // only the owner's write bit comes back
  ASSERT_EQ(dos().getAttributes("SYS.INI", attributes), 0);
  EXPECT_EQ(attributes, 0);
  ASSERT_EQ(dos().openFile("SYS.INI", 2, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  // Directory and volume label say what an entry is, so they can't be set on a file.
  EXPECT_EQ(dos().setAttributes("SYS.INI", DosFiles::kDirectory), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().setAttributes("SYS.INI", DosFiles::kVolumeLabel), DosFiles::kAccessDenied);

  // A file created read-only is still written through its handle.
  uint16_t moved = 0;
  ASSERT_EQ(dos().createFile("NEW.TXT", DosFiles::kReadOnly, h), 0);
  ASSERT_EQ(dos().writeFile(h, "ok", 2, moved), 0);
  EXPECT_EQ(moved, 2);
  ASSERT_EQ(dos().closeFile(h), 0);
  EXPECT_EQ(readHost("NEW.TXT"), "ok");
  // Write permission matters when a file is opened, not on each write, so the new file can be
  // filled although it has no write bit.
  EXPECT_EQ(mode("NEW.TXT") & 0222, 0u);
}

TEST_F(DosFilesTest, HiddenAndSystemLiveInTheExtendedAttribute) {
  // Without this support the checks below could not hold, so the test is skipped rather than
  // failed.
  if (!xattrSupported()) GTEST_SKIP() << "no user extended attributes on " << dir_;
  writeHost("A.TXT", "");
  uint16_t attributes = 0;
  ASSERT_EQ(dos().setAttributes("A.TXT", DosFiles::kHidden), 0);
  // The value is a hexadecimal number in text form, made of hidden (0x2) and system (0x4), so both
  // together give "0x6".
  EXPECT_EQ(xattr("A.TXT"), "0x2");
  ASSERT_EQ(dos().setAttributes("A.TXT", DosFiles::kHidden | DosFiles::kSystem), 0);
  EXPECT_EQ(xattr("A.TXT"), "0x6");
  ASSERT_EQ(dos().setAttributes("A.TXT", DosFiles::kSystem | DosFiles::kReadOnly), 0);
  // Setting replaces the old bits, so hidden is gone. Read-only is left out here because the
  // file's mode carries it, and getAttributes joins the two sources.
  EXPECT_EQ(xattr("A.TXT"), "0x4");
  ASSERT_EQ(dos().getAttributes("a.txt", attributes), 0);
  EXPECT_EQ(attributes, DosFiles::kSystem | DosFiles::kReadOnly);
  ASSERT_EQ(dos().setAttributes("A.TXT", 0), 0);
  // With neither bit left, the attribute is removed and not stored as zero.
  EXPECT_EQ(xattr("A.TXT"), "(none)");
  ASSERT_EQ(dos().getAttributes("A.TXT", attributes), 0);
  EXPECT_EQ(attributes, 0);

  // Other DOS layers may have written it with a terminating NUL.
  ASSERT_EQ(setxattr(path("A.TXT").c_str(), "user.DOSATTRIB", "0x22", 5, 0), 0);
  ASSERT_EQ(dos().getAttributes("A.TXT", attributes), 0);
  // 0x22 is hidden plus archive (0x20). The NUL must not spoil the number, and the archive bit is
  // dropped.
  EXPECT_EQ(attributes, DosFiles::kHidden);

  // Creating over a hidden file gives it the new attributes.
  uint16_t h = 0;
  ASSERT_EQ(dos().createFile("A.TXT", 0, h), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  EXPECT_EQ(xattr("A.TXT"), "(none)");
}

TEST_F(DosFilesTest, WriteOfNothingCutsOrExtendsTheFile) {
  uint16_t h = 0, moved = 99;
  uint32_t pos = 0;
  ASSERT_EQ(dos().createFile("CUT.BIN", 0, h), 0);
  ASSERT_EQ(dos().writeFile(h, "0123456789", 10, moved), 0);
  ASSERT_EQ(dos().seek(h, 0, 4, pos), 0);
  // A write of zero bytes sets the file's length to the current position, here cutting 10 bytes to
  // 4. The buffer is not needed and may be null.
  ASSERT_EQ(dos().writeFile(h, nullptr, 0, moved), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(fs::file_size(path("CUT.BIN")), 4u);
  ASSERT_EQ(dos().seek(h, 0, 6, pos), 0);
  // The same call beyond the end, at 6 in a file of 4, adds two zero bytes.
  ASSERT_EQ(dos().writeFile(h, nullptr, 0, moved), 0);
  ASSERT_EQ(dos().closeFile(h), 0);
  EXPECT_EQ(readHost("CUT.BIN"), std::string("0123\0\0", 6));
}

TEST_F(DosFilesTest, AWriteTheHostStopsShortReportsTheBytesMoved) {
  uint16_t h = 0, moved = 0;
  ASSERT_EQ(dos().createFile("FULL.BIN", 0, h), 0);
  // A file size limit stands in for a full disk.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal would end the test process when the limit is passed. Ignored, it lets
  // the write return to the code under test.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old;
  // Just the soft limit is lowered, so the old value can be restored without special rights.
  limit.rlim_cur = 60;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string data(100, 'x');
  // The results are kept in variables and checked after the limit is lifted, since the limit
  // applies to the whole process, log files included.
  const uint16_t first = dos().writeFile(h, data.data(), 100, moved);
  const uint16_t firstMoved = moved;
  const uint16_t second = dos().writeFile(h, data.data(), 10, moved);
  const uint16_t secondMoved = moved;
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(dos().closeFile(h), 0);

  EXPECT_EQ(first, 0);
  EXPECT_EQ(firstMoved, 60);
  // DOS reports a full disk as success with a short count, so even a write that moves nothing
  // returns 0: first 60 of 100 bytes, then 0 of 10.
  EXPECT_EQ(second, 0);
  EXPECT_EQ(secondMoved, 0);
  EXPECT_EQ(fs::file_size(path("FULL.BIN")), 60u);
}

// A read fault counts the opens and reads of files, a change fault the
// changes: each hits only its own kind of operation.
TEST_F(DosFilesTest, AReadFaultFailsTheNthOpenOrReadOfAFile) {
  writeHost("A.TXT", "alpha");
  struct Case {
    // Counted from the start of the round: the open is 1 and the read is 2, so 3 hits neither.
    uint32_t at;
    bool openFails, readFails;
  } cases[] = {{1, true, false}, {2, false, true}, {3, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    DosFiles& files = dos().files();
    files.injectFault({0, DiskFaultKind::ReadError});
    const uint32_t reads = files.reads(), changes = files.changes();
    // The fault is placed on the running count of reads, so the number of the case is added to
    // what has been counted so far.
    files.injectFault({reads + c.at, DiskFaultKind::ReadError});
    uint16_t handle = 0, moved = 0;
    char bytes[5] = {};
    const uint16_t opened = dos().openFile("A.TXT", 2, handle);
    EXPECT_EQ(opened, c.openFails ? DosFiles::kAccessDenied : 0);
    // There is no handle to go on with after a failed open.
    if (opened) continue;
    EXPECT_EQ(dos().readFile(handle, bytes, 5, moved), c.readFails ? DosFiles::kAccessDenied : 0);
    EXPECT_EQ(moved, c.readFails ? 0 : 5);
    EXPECT_EQ(dos().writeFile(handle, "x", 1, moved), 0) << "a read fault hit a change";
    // The write counts as one change, while opening the file for reading and writing counts as
    // none.
    EXPECT_EQ(files.changes(), changes + 1);
    dos().closeFile(handle);
  }
  // The second case overwrites the first byte, and the third, having read all five bytes, appends
  // its x at 5.
  EXPECT_EQ(readHost("A.TXT"), "xlphax");  // the failed read left the position at 0
}

TEST_F(DosFilesTest, RenameAndDelete) {
  writeHost("unter1.ini", "one");
  writeHost("UNTER0.INI", "zero");
  // A rename does not replace an existing file.
  EXPECT_EQ(dos().renameFile("UNTER1.INI", "unter0.ini"), DosFiles::kAccessDenied);
  // The new name is looked up without regard to case too, so it finds the file itself and counts
  // as taken.
  EXPECT_EQ(dos().renameFile("UNTER1.INI", "Unter1.ini"), DosFiles::kAccessDenied);
  EXPECT_EQ(readHost("UNTER0.INI"), "zero");
  EXPECT_EQ(readHost("unter1.ini"), "one");

  // Frees the name that blocked the rename above.
  ASSERT_EQ(dos().deleteFile("unter0.ini"), 0);
  ASSERT_EQ(dos().renameFile("UNTER1.INI", "unter0.ini"), 0);
  // The new name is put into upper case like that of a new file.
  EXPECT_EQ(entries(), std::set<std::string>{"UNTER0.INI"});
  EXPECT_EQ(readHost("UNTER0.INI"), "one");

  // Read-only files are renamed but not deleted.
  ASSERT_EQ(dos().setAttributes("UNTER0.INI", DosFiles::kReadOnly), 0);
  EXPECT_EQ(dos().deleteFile("UNTER0.INI"), DosFiles::kAccessDenied);
  ASSERT_EQ(dos().renameFile("UNTER0.INI", "UNTER2.INI"), 0);
  EXPECT_EQ(entries(), std::set<std::string>{"UNTER2.INI"});
}

// A link in the working directory may be read through, but writes,
// truncation and attribute changes follow it only to a target inside.
TEST_F(DosFilesTest, WritesFollowLinksOnlyIntoTheWorkingDirectory) {
  // A sibling of the working directory, named after it so that parallel runs don't share it. The
  // fixture does not own it, so the test removes it at the end.
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "-outside");
  fs::create_directories(outside);
  std::ofstream(outside / "victim", std::ios::binary) << "outside";
  writeHost("INNER.DAT", "inner");
  // Three kinds of link: to a file outside, to a file inside by relative name, and to a target
  // outside that does not exist.
  fs::create_symlink(outside / "victim", path("OUT.DAT"));
  fs::create_symlink("INNER.DAT", path("IN.DAT"));
  fs::create_symlink(outside / "nothing", path("GONE.DAT"));

  uint16_t h = 0, moved = 0, attributes = 0;
  char buffer[8] = {};
  ASSERT_EQ(dos().openFile("OUT.DAT", 0, h), 0);  // reading stays allowed
  EXPECT_EQ(dos().readFile(h, buffer, 7, moved), 0);
  EXPECT_EQ(std::string(buffer, moved), "outside");
  EXPECT_EQ(dos().closeFile(h), 0);
  EXPECT_EQ(dos().openFile("OUT.DAT", 1, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().openFile("OUT.DAT", 2, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().createFile("OUT.DAT", 0, h), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().setAttributes("OUT.DAT", DosFiles::kReadOnly), DosFiles::kAccessDenied);
  // The dangling link is refused for where it points, not reported as a missing file.
  EXPECT_EQ(dos().setAttributes("GONE.DAT", 0), DosFiles::kAccessDenied);
  EXPECT_EQ(dos().getAttributes("OUT.DAT", attributes), 0);

  ASSERT_EQ(dos().createFile("IN.DAT", 0, h), 0);  // inside: as for the file itself
  EXPECT_EQ(dos().writeFile(h, "new", 3, moved), 0);
  EXPECT_EQ(dos().closeFile(h), 0);
  // The write went through the link into its target and did not put a new file in the link's
  // place.
  EXPECT_EQ(readHost("INNER.DAT"), "new");

  // Deleting a link removes the name and leaves its target alone.
  EXPECT_EQ(dos().deleteFile("OUT.DAT"), 0);
  // The link can be deleted although its target is missing, so the name itself must be what is
  // looked up.
  EXPECT_EQ(dos().deleteFile("GONE.DAT"), 0);
  std::ifstream victim(outside / "victim", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "outside");
  // Shows that the refused read-only change did not reach the file outside.
  EXPECT_EQ(fs::status(outside / "victim").permissions() & fs::perms::owner_write, fs::perms::owner_write);
  EXPECT_EQ(entries(), (std::set<std::string>{"INNER.DAT", "IN.DAT"}));
  fs::remove_all(outside);
}

}  // namespace
}  // namespace tarvo::platform
