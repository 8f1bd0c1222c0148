/*
 * Checks how text becomes a machine configuration: single settings, whole machine files, and the
 * NetWare and text screen files they can name. applySetting reports through its return value,
 * where an empty string means success; the file loaders return a bool and put the reason,
 * beginning with the path, into error. Throughout, refused input must leave the caller's record as
 * it was, and the tests plant recognisable values to see that. Text comes in as UTF-8 and is kept
 * in code page 437, so expected strings contain bytes such as 81.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/tempdir.h"
#include "host/machinefile.h"

namespace tarvo::host {
namespace {

using namespace platform;

namespace fs = std::filesystem;

// Every test gets its own fixture object and with it a new temporary folder, so file names can be
// reused between tests.
class ConfigTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) { return temp_.write(name, content); }
  tarvo::test::TempDir temp_{"tarvo-config"};
  // A reference into temp_, which must therefore stay declared before it.
  const fs::path& dir_ = temp_.path();
};

TEST(Settings, GoodValues) {
  // Numbers may be decimal or hex with 0x: 0x0200 is 512, and 768 is 0x0300. The limits
  // themselves, 0 and 65535 for xms.kb, are accepted. Text settings change their encoding, so the
  // two UTF-8 bytes of the accented e arrive as 82.
  struct Case {
    const char* key;
    const char* value;
    std::function<bool(const MachineConfig&)> holds;
  } cases[] = {
      {"vga", "vesa", [](auto& c) { return c.vga == AdapterKind::Vesa; }},
      {"vga", "mono", [](auto& c) { return c.vga == AdapterKind::Monochrome; }},
      {"vga", "none", [](auto& c) { return c.vga == AdapterKind::None; }},
      {"vesa.version", "200", [](auto& c) { return c.vesaVersion == 200; }},
      {"vesa.oem", "Café VGA", [](auto& c) { return c.vesaOem == "Caf\x82 VGA"; }},
      {"dos.version", "500", [](auto& c) { return c.dosVersion == 500; }},
      {"dos.oem", "0", [](auto& c) { return c.dosOem == 0; }},
      {"cpu", "286", [](auto& c) { return c.cpu == CpuKind::I286; }},
      {"cpu", "86", [](auto& c) { return c.cpu == CpuKind::I86; }},
      {"fpu", "none", [](auto& c) { return c.fpu == FpuKind::None; }},
      {"fpu", "287", [](auto& c) { return c.fpu == FpuKind::I287; }},
      {"xms.kb", "0", [](auto& c) { return c.xmsKb == 0; }},
      {"xms.kb", "65535", [](auto& c) { return c.xmsKb == 65535; }},
      {"xms.version", "0x0200", [](auto& c) { return c.xmsVersion == 0x0200; }},
      {"xms.version", "768", [](auto& c) { return c.xmsVersion == 768; }},
      {"ems", "1", [](auto& c) { return c.ems; }},
      {"mouse.type", "hp", [](auto& c) { return c.mouseType == MouseType::Hp; }},
      {"mouse.type", "none", [](auto& c) { return c.mouseType == MouseType::None; }},
      {"mouse.version", "626", [](auto& c) { return c.mouseVersion == 626; }},
      {"mouse.irq", "5", [](auto& c) { return c.mouseIrq == 5; }},
      {"mouse.answers24h", "0", [](auto& c) { return !c.mouseAnswers24h; }},
      {"dos.memory.kb", "576", [](auto& c) { return c.dosMemoryKb == 576; }},
      {"timedwait.refused", "1", [](auto& c) { return c.timedWaitRefused; }},
      {"language", "en", [](auto& c) { return c.language == "en"; }},
      {"language", "pt_BR", [](auto& c) { return c.language == "pt_BR"; }},
      {"language", "auto", [](auto& c) { return c.language == "auto"; }},
      {"netware", "none", [](auto& c) { return !c.netware; }},
      {"time", "2024-02-29T23:59:58",
       [](auto& c) {
         const LocalDateTime& t = c.time;
         // The weekday is not in the input but worked out from the date, counting from Sunday as
         // 0: 29 February 2024 is a Thursday, 4, and 1 March 2000 a Wednesday, 3. The second row
         // also leaves out the seconds, which then count as 0.
         return t.year == 2024 && t.month == 2 && t.day == 29 && t.weekday == 4 && t.hour == 23 &&
                t.minute == 59 && t.second == 58;
       }},
      {"time", "2000-03-01T07:08",
       [](auto& c) { return c.time.weekday == 3 && c.time.minute == 8 && c.time.second == 0; }},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    // NetWare is present beforehand so that the row "netware = none" has something to remove.
    config.netware = NetWareConfig{};
    EXPECT_EQ(applySetting(config, c.key, c.value, ""), "") << c.key << " = " << c.value;
    EXPECT_TRUE(c.holds(config)) << c.key << " = " << c.value;
  }
}

TEST(Settings, BadValuesSayWhy) {
  // The digits are checked before the range: twenty nines do not fit 64 bits and are still called
  // out of range, but with an x behind them they are not a number. Names must match in case, so
  // VGA is refused. For times the form comes first, then the year, then the day: 2100-02-29 does
  // not exist either, yet the message is about the year.
  struct Case {
    const char* key;
    const char* value;
    const char* reason;
  } cases[] = {
      {"xms.kb", "abc", "xms.kb: not a number: abc"},
      {"xms.kb", "-1", "xms.kb: not a number: -1"},
      {"xms.kb", "", "xms.kb: not a number: "},
      {"xms.kb", "65536", "xms.kb: out of range 0..65535: 65536"},
      {"xms.kb", "99999999999999999999", "xms.kb: out of range 0..65535: 99999999999999999999"},
      {"xms.kb", "99999999999999999999x", "xms.kb: not a number: 99999999999999999999x"},
      {"xms.version", "0x1G", "xms.version: not a number: 0x1G"},
      {"xms.version", "0x", "xms.version: not a number: 0x"},
      {"dos.memory.kb", "577", "dos.memory.kb: out of range 0..576: 577"},
      {"dos.oem", "256", "dos.oem: out of range 0..255: 256"},
      {"mouse.irq", "16", "mouse.irq: out of range 0..15: 16"},
      {"dos.version", "25600", "dos.version: out of range 0..25599: 25600"},
      {"vga", "cga", "vga: not one of vesa | vga | mono | none: cga"},
      {"vga", "VGA", "vga: not one of vesa | vga | mono | none: VGA"},
      {"cpu", "586", "cpu: not one of 86 | 286 | 386 | 486 | pentium: 586"},
      {"fpu", "487", "fpu: not one of none | 87 | 287 | 387: 487"},
      {"mouse.type", "usb", "mouse.type: not one of none | bus | serial | inport | ps2 | hp: usb"},
      {"ems", "yes", "ems: not 0 or 1: yes"},
      {"mouse.answers24h", "2", "mouse.answers24h: not 0 or 1: 2"},
      {"timedwait.refused", "", "timedwait.refused: not 0 or 1: "},
      {"language", "EN", "language: not de, en, another language code or auto: EN"},
      {"language", "en_US.UTF-8", "language: not de, en, another language code or auto: en_US.UTF-8"},
      {"language", "", "language: not de, en, another language code or auto: "},
      {"time", "2026-02-30T10:00", "time: no such date: 2026-02-30"},
      {"time", "2025-13-01T10:00", "time: no such date: 2025-13-01"},
      {"time", "2100-02-29T10:00:00", "time: year out of range 1980..2099: 2100-02-29T10:00:00"},
      {"time", "2026-01-05T24:00", "time: no such time: 24:00"},
      {"time", "2026-01-05T09:05:60", "time: no such time: 09:05:60"},
      {"time", "2026-01-05 09:05",
       "time: not a date and time like 2026-01-05T09:05:00: 2026-01-05 09:05"},
      {"time", "2026-1-5T9:05", "time: not a date and time like 2026-01-05T09:05:00: 2026-1-5T9:05"},
      {"vesa.oem", "a\tb", "vesa.oem: control character in the text"},
      {"vesa.oem", "\xC3", "vesa.oem: not UTF-8 text"},
      {"frobnicate", "1", "unknown setting: frobnicate"},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    EXPECT_EQ(applySetting(config, c.key, c.value, ""), c.reason) << c.key << " = " << c.value;
    // 16384 is the value a new MachineConfig starts with; many rows try to replace xms.kb.
    EXPECT_EQ(config.xmsKb, 16384u) << "a refused value changed the settings";
  }
}

TEST_F(ConfigTest, MachineFileWithCommentsAndRelativeFiles) {
  write("nw.txt", "server = FS1\n");
  write("screen.txt", "C:\\>\n");
  // Line ends may be CRLF or LF within one file, and blanks around key and value are dropped. A #
  // starts a comment at the beginning of a line but is plain text inside a value. The two file
  // names are relative and must be found beside the machine file.
  const std::string path = write("pc.cfg",
                                 "# a 386 with a NetWare shell\r\n"
                                 "\r\n"
                                 "  cpu = 386  \r\n"
                                 "vga=vesa\n"
                                 "netware = nw.txt\n"
                                 "textscreen = screen.txt\n"
                                 "vesa.oem = Big # Card\n");
  MachineConfig config;
  std::string error;
  ASSERT_TRUE(loadMachineFile(config, path, error)) << error;
  EXPECT_EQ(config.cpu, CpuKind::I386);
  EXPECT_EQ(config.vga, AdapterKind::Vesa);
  ASSERT_TRUE(config.netware);
  EXPECT_EQ(config.netware->server, "FS1");
  // A screen has 25 rows of 80 cells, 2000 bytes, however short the file is.
  ASSERT_EQ(config.textScreen.size(), 2000u);
  // The file's line has four characters; the fifth cell is already the blank that fills the row.
  EXPECT_EQ(std::string(config.textScreen.begin(), config.textScreen.begin() + 5), "C:\\> ");
  EXPECT_EQ(config.vesaOem, "Big # Card");
}

TEST_F(ConfigTest, FilesMayStartWithTheUtf8Mark) {
  const std::string nw = write("nw.txt", "\xEF\xBB\xBFserver = FS1\r\nuser = Anna\r\n");
  // The mark is removed before the line is trimmed, so the blanks after it do no harm. Both the
  // machine file and the NetWare file it names start with one.
  const std::string pc = write("pc.cfg", "\xEF\xBB\xBF  cpu = 386\nnetware = nw.txt\n");
  MachineConfig config;
  std::string error;
  ASSERT_TRUE(loadMachineFile(config, pc, error)) << error;
  EXPECT_EQ(config.cpu, CpuKind::I386);
  ASSERT_TRUE(config.netware);
  EXPECT_EQ(config.netware->server, "FS1");
  EXPECT_EQ(config.netware->user, "Anna");

  // Only at the start: anywhere else it is part of a key.
  EXPECT_FALSE(loadMachineFile(config, write("late.cfg", "cpu = 386\n\xEF\xBB\xBFvga = vga\n"), error));
}

TEST_F(ConfigTest, MachineFileErrorsNameTheLine) {
  struct Case {
    const char* content;
    std::string reason;
  } cases[] = {
      {"vga = vesa\n\nxms.kb = abc\n", ":3: xms.kb: not a number: abc"},
      {"# fine\njunk\n", ":2: expected KEY = VALUE: junk"},
      {" = 5\n", ":1: expected KEY = VALUE: = 5"},
      {"vga = vesa\r\nnetware = nope.txt\r\n", ":2: netware: " + (dir_ / "nope.txt").string() +
                                                   ": cannot open: No such file or directory"},
      {"vga = vesa\nspeed = 9\n", ":2: unknown setting: speed"},
  };
  for (const Case& c : cases) {
    const std::string path = write("bad.cfg", c.content);
    MachineConfig config;
    std::string error;
    EXPECT_FALSE(loadMachineFile(config, path, error));
    EXPECT_EQ(error, path + c.reason);
    // Three of the files begin with a valid "vga = vesa", so the default Vga survives only if
    // nothing is taken over before the whole file has been read.
    EXPECT_EQ(config.vga, AdapterKind::Vga) << "a file with an error was partly taken";
  }
}

TEST_F(ConfigTest, UnreadableFilesGiveAReason) {
  // The length is given because the text contains a NUL: 11 characters of a valid line and 3 more
  // bytes. Without it the string would end at the NUL and the file would be a good one.
  write("junk.bin", std::string("vga = vesa\n\0\xFF\xFE", 14));
  // The content is one long comment, so size is the only thing that can be refused.
  write("huge.cfg", std::string(70000, '#'));
  fs::create_directory(dir_ / "adir");
  struct Case {
    std::string path, reason;
  } cases[] = {
      {(dir_ / "missing.cfg").string(), ": cannot open: No such file or directory"},
      {(dir_ / "junk.bin").string(), ": not a text file"},
      {(dir_ / "huge.cfg").string(), ": too large (more than 65536 bytes)"},
      {(dir_ / "adir").string(), ": not a regular file"},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    NetWareConfig netware;
    std::vector<uint8_t> screen;
    std::string error;
    EXPECT_FALSE(loadMachineFile(config, c.path, error));
    EXPECT_EQ(error, c.path + c.reason);
    EXPECT_FALSE(loadNetWareFile(netware, c.path, error));
    EXPECT_EQ(error, c.path + c.reason);
    // A screen file may consist of raw code page bytes, so loadTextScreen has its own message for
    // bytes it can't use; the table of refused screens covers that.
    if (c.reason != ": not a text file") {
      EXPECT_FALSE(loadTextScreen(screen, c.path, error));
      EXPECT_EQ(error, c.path + c.reason);
    }
  }
}

TEST_F(ConfigTest, NetWareFile) {
  const std::string path = write("nw.txt",
                                 "server = BÜRO-1\n"
                                 "version = 311\n"
                                 "connections = 250\n"
                                 "revision = 2\n"
                                 "connection = 7\n"
                                 "user = Müller\n"
                                 "serial = 0012aBCD\n"
                                 "application = 0102\n");
  NetWareConfig nw;
  std::string error;
  ASSERT_TRUE(loadNetWareFile(nw, path, error)) << error;
  // Texts are converted but keep their case: the user below stays "M\x81ller", where localNetWare
  // would give capitals.
  EXPECT_EQ(nw.server, "B\x9ARO-1");
  EXPECT_EQ(nw.version, 311);
  EXPECT_EQ(nw.connections, 250);
  EXPECT_EQ(nw.revision, 2);
  EXPECT_EQ(nw.connection, 7);
  EXPECT_EQ(nw.user, "M\x81ller");
  // Two hex digits make a byte, in the order written and in either case: 0012aBCD gives 00, 12,
  // AB, CD.
  EXPECT_EQ(nw.serial[0], 0x00);
  EXPECT_EQ(nw.serial[1], 0x12);
  EXPECT_EQ(nw.serial[2], 0xAB);
  EXPECT_EQ(nw.serial[3], 0xCD);
  EXPECT_EQ(nw.application[0], 0x01);
  EXPECT_EQ(nw.application[1], 0x02);

  // Missing keys are empty or 0, whatever the record held before.
  ASSERT_TRUE(loadNetWareFile(nw, write("few.txt", "server = FS\n"), error)) << error;
  EXPECT_EQ(nw.server, "FS");
  // After the first load the user, the version and serial[2] (AB) were all set, so the values here
  // show that the second load replaced the whole record.
  EXPECT_EQ(nw.user, "");
  EXPECT_EQ(nw.version, 0);
  EXPECT_EQ(nw.serial[2], 0);
}

TEST_F(ConfigTest, NetWareFileErrors) {
  // The hex fields take bare digits: 0x12 has the four characters application needs, but x is not
  // a hex digit. A name that is too long is refused rather than cut.
  struct Case {
    const char* content;
    const char* reason;
  } cases[] = {
      {"serial = 12345\n", ":1: serial: not 8 hex digits: 12345"},
      {"serial = 1234567G\n", ":1: serial: not 8 hex digits: 1234567G"},
      {"application = 0x12\n", ":1: application: not 4 hex digits: 0x12"},
      {"server = FS\nrevision = 256\n", ":2: revision: out of range 0..255: 256"},
      {"connection = -1\n", ":1: connection: not a number: -1"},
      {"password = secret\n", ":1: unknown key: password"},
      {"user = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
       ":1: user: longer than 47 characters: AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    const std::string path = write("bad.txt", c.content);
    NetWareConfig nw;
    // One row has a valid server line before the bad one; the old name must survive that as well.
    nw.server = "KEPT";
    std::string error;
    EXPECT_FALSE(loadNetWareFile(nw, path, error));
    EXPECT_EQ(error, path + c.reason);
    EXPECT_EQ(nw.server, "KEPT");
  }
}

TEST_F(ConfigTest, TextScreenOfCodePageBytes) {
  std::string bytes(2000, '\0');
  // As 7 and 256 have no common factor, the low byte runs through all 256 values. That includes
  // NUL, line feeds and control characters, so the test shows that a file of exactly 2000 bytes is
  // taken byte for byte and not read as lines.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  std::vector<uint8_t> screen;
  std::string error;
  ASSERT_TRUE(loadTextScreen(screen, write("raw.bin", bytes), error)) << error;
  ASSERT_EQ(screen.size(), 2000u);
  // char may be signed, and without the cast bytes from 80 up would compare as negative numbers.
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), bytes.begin(),
                         [](uint8_t a, char b) { return a == uint8_t(b); }));
}

TEST_F(ConfigTest, TextScreenOfUtf8Lines) {
  // A byte order mark at the start is not part of the text; a line is counted
  // in characters, not bytes.
  const std::string lines = "\xEF\xBB\xBF" "C:\\TARVO>dir\r\n\n\u00C4rger\tund \u263A\n" +
                            std::string(80, '=') + "\n" + std::string(78, '-') + "\u00E4\u00F6";
  std::vector<uint8_t> screen;
  std::string error;
  ASSERT_TRUE(loadTextScreen(screen, write("screen.txt", lines), error)) << error;
  ASSERT_EQ(screen.size(), 2000u);
  // The rows lie one after another without separators, so row r starts at r * 80. In row 2 the
  // first word fills 5 columns, the tab leads to column 8, and "und " ends at column 12, which
  // leaves 68 blanks.
  auto row = [&](int r) { return std::string(screen.begin() + r * 80, screen.begin() + r * 80 + 80); };
  EXPECT_EQ(row(0), "C:\\TARVO>dir" + std::string(68, ' '));
  EXPECT_EQ(row(1), std::string(80, ' '));
  // Tabs stop every 8 columns; a character the code page lacks is dropped.
  EXPECT_EQ(row(2), "\x8Erger   und " + std::string(68, ' '));
  EXPECT_EQ(row(3), std::string(80, '='));
  // The line takes 78 + 4 = 82 bytes in UTF-8 but 80 cells, so it just fits. It is also the last
  // line and has no line end.
  EXPECT_EQ(row(4), std::string(78, '-') + "\x84\x94");
  EXPECT_EQ(row(24), std::string(80, ' '));

  // An empty file is a valid, blank screen, and it replaces what the vector held before.
  ASSERT_TRUE(loadTextScreen(screen, write("empty.txt", ""), error)) << error;
  EXPECT_EQ(screen, std::vector<uint8_t>(2000, ' '));
}

TEST_F(ConfigTest, TextScreensThatAreRefused) {
  std::string lines25;
  for (int i = 0; i < 25; ++i) lines25 += "line\n";
  // Tabs count by the column they reach: from 76 the first leads to 80, which still fits, and the
  // second goes beyond. A file of 1999 bytes is no raw screen and is read as text, where its one
  // line is too long. A carriage return is accepted only as part of a line end. Faults of the file
  // as a whole, too many lines or a wrong encoding, come without a line number.
  struct Case {
    std::string content, reason;
  } cases[] = {
      {std::string(81, 'x') + "\n", ":1: longer than 80 characters"},
      {"ok\n" + std::string(79, 'x') + "\u00E4\u00E4\n", ":2: longer than 80 characters"},
      {std::string(76, 'x') + "\t\t", ":1: longer than 80 characters"},
      {lines25 + "one more", ": more than 25 lines"},
      {std::string("a\0b", 3), ":1: control character in the text"},
      {"a\rb\n", ":1: control character in the text"},
      {std::string(1999, 'x'), ":1: longer than 80 characters"},
      {std::string("\x80\x81\xFE\xFF junk", 9), ": neither 2000 bytes of code page 437 nor UTF-8 text"},
  };
  for (const Case& c : cases) {
    const std::string path = write("bad.txt", c.content);
    // Three bytes are no possible result of a load, so their number shows that a refusal left the
    // vector alone.
    std::vector<uint8_t> screen{1, 2, 3};
    std::string error;
    EXPECT_FALSE(loadTextScreen(screen, path, error)) << c.reason;
    EXPECT_EQ(error, path + c.reason);
    EXPECT_EQ(screen.size(), 3u);
  }
  std::vector<uint8_t> screen;
  std::string error;
  // The line end after the 25th line does not open a 26th.
  EXPECT_TRUE(loadTextScreen(screen, write("ok.txt", lines25), error)) << error;
}

TEST_F(ConfigTest, SettingsThatReadFiles) {
  write("nw.txt", "server = FS1\nuser = ADMIN\n");
  write("bad.txt", std::string(81, 'x'));
  MachineConfig config;
  // The last argument is the folder in which a relative file name is looked up.
  EXPECT_EQ(applySetting(config, "netware", "nw.txt", dir_.string()), "");
  ASSERT_TRUE(config.netware);
  EXPECT_EQ(config.netware->user, "ADMIN");
  // "none" must also remove a record that an earlier setting loaded.
  EXPECT_EQ(applySetting(config, "netware", "none", dir_.string()), "");
  EXPECT_FALSE(config.netware);
  // An absolute path ignores the folder given. The message puts the key in front of the loader's
  // own text, which already names file and line.
  EXPECT_EQ(applySetting(config, "textscreen", (dir_ / "bad.txt").string(), "/elsewhere"),
            "textscreen: " + (dir_ / "bad.txt").string() + ":1: longer than 80 characters");
  EXPECT_TRUE(config.textScreen.empty());
}

}  // namespace
}  // namespace tarvo::host
