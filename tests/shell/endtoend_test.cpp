// The real tarvo binary, headless, in a fresh working directory per run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/subprocess.h"
#include "host/testfiles.h"
#include "menurecords.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test::Record;

const fs::path kData = fs::path(TARVO_SOURCE_DIR) / "data";
const char* const kSystemFiles[] = {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI"};

const std::string kShellText =
    "@echo off\r\n"
    "echo ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\n"
    "COMMAND.COM\r\n";
const std::string kWord = "cd \\word\r\nword\r\n";

// A working directory with the system files, the outer batch file and a
// main menu whose entry 3 is a submenu.
class WorkDir {
 public:
  WorkDir() {
    for (const char* name : kSystemFiles) fs::copy_file(kData / name, dir_.root() / name);
    dir_.write("HMENUE.BAT", "@echo off\r\n");
    dir_.write("HMENUE.INI", test::menuFile({
                                 {"Word", "W", "Textverarbeitung", 0, "cd \\word\r\nword"},
                                 {"Excel", "x", "Tabellen", 0, "excel"},
                                 {"Abrechnung", "A", "Buchhaltung", 0, "abr"},
                                 {"Werkzeuge!", "k", "Kleine Helfer", 1, ""},
                                 {"Quiz", "Q", "Spiel", 0, "quiz"},
                             }));
    dir_.write("UNTER3.INI", test::menuFile({{"Tool", "T", "Werkzeug", 0, "tool"}}));
  }

  const host::test::TempDir& dir() const { return dir_; }
  std::optional<std::string> file(const std::string& name) const {
    if (!fs::exists(dir_.root() / name)) return std::nullopt;
    std::ifstream in(dir_.root() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool readOnly(const std::string& name) const {
    struct stat st {};
    return stat(dir_.path(name).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }

  // Runs the shell with the script lines, a pause of 500 ms before each so
  // that no key reaches the shell while it is busy drawing.
  host::test::Finished run(const std::vector<std::string>& lines, const std::vector<std::string>& options = {}) {
    std::string script = "wait 2000\n";
    for (const std::string& line : lines) script += line + "\nwait 500\n";
    std::vector<std::string> args = {TARVO_BINARY, "--headless", "--script", scripts_.write("script.txt", script),
                                     "--dir", dir_.root().string()};
    args.insert(args.end(), options.begin(), options.end());
    return host::test::runProgram(args);
  }
  std::string netWareFile() const {
    return scripts_.write("netware.txt", "server = FS1\nversion = 311\nconnection = 5\nuser = GAST\n");
  }

 private:
  host::test::TempDir dir_, scripts_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "; ";
  return s;
}

struct Case {
  std::vector<std::string> script;
  int status;
  std::string handoff;  // HMTMP.BAT at the end
};

void expectRuns(const std::vector<Case>& cases, bool netWare = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.script));
    WorkDir work;
    std::vector<std::string> options;
    if (netWare) options = {"--set", "netware=" + work.netWareFile()};
    const host::test::Finished r = work.run(c.script, options);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(work.file("HMTMP.BAT"), c.handoff);
    EXPECT_TRUE(work.readOnly("HMENUE.BAT"));
    EXPECT_TRUE(work.readOnly("STANDARD.PAL"));
  }
}

TEST(EndToEnd, AProgramEntryByHotkeyInEitherCaseOrByClick) {
  expectRuns({
      {{"key w"}, 0, kWord},
      {{"key Shift+w"}, 0, kWord},
      {{"key x"}, 0, "excel\r\n"},
      {{"key Shift+x"}, 0, "excel\r\n"},
      {{"click 150 135"}, 0, kWord},
      {{"click 150 175"}, 0, "excel\r\n"},
      // In the submenu, by key and by click on its first button.
      {{"key k", "key t"}, 0, "tool\r\n"},
      {{"click 150 255", "click 170 155"}, 0, "tool\r\n"},
  });
}

TEST(EndToEnd, TheDosShellFromTheMainMenuAndFromASubmenu) {
  expectRuns({
      {{"key F4"}, 0, kShellText},
      {{"key k", "key F4"}, 0, kShellText},
  });
}

TEST(EndToEnd, LeavingWithoutNetWareIsImmediate) {
  expectRuns({
      {{"key F10"}, 1, ""},
      {{"key z"}, 1, ""},
      {{"click 520 425"}, 1, ""},  // "Zurück zu DOS"
  });
}

TEST(EndToEnd, CommandsThatReturnToTheMainMenu) {
  expectRuns({
      {{"key Esc", "key w"}, 0, kWord},
      {{"key 1", "key w"}, 0, kWord},  // "1" + 32 is "Q", but a digit is no letter
      {{"key h", "key Enter", "key w"}, 0, kWord},
      {{"key F3", "key Esc", "key w"}, 0, kWord},
      {{"key k", "key Esc", "key w"}, 0, kWord},
      {{"key k", "key F10", "key w"}, 0, kWord},
      {{"key k", "click 520 435", "key w"}, 0, kWord},  // "zum Hauptmenü"
  });
}

TEST(EndToEnd, WithNetWareLeavingAsksFirst) {
  expectRuns(
      {
          {{"key F10", "key Enter"}, 1, ""},
          // "a" answers the warning and does not choose the entry with hotkey A.
          {{"key F10", "key a", "key x"}, 0, "excel\r\n"},
          {{"key z", "key Esc", "key x"}, 0, "excel\r\n"},
          // Still asking: the script runs out.
          {{"key F10", "key o"}, 3, ""},
      },
      true);
}

TEST(EndToEnd, StartUpFailuresEndWithOneAndLeaveTheFilesChecked) {
  struct Failure {
    size_t file;   // index into kSystemFiles
    int length;    // -1: missing
  };
  const Failure failures[] = {{0, -1}, {1, 766}, {2, 3}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(kSystemFiles[f.file]);
    WorkDir work;
    const fs::path damaged = work.dir().root() / kSystemFiles[f.file];
    if (f.length < 0) {
      fs::remove(damaged);
    } else {
      fs::resize_file(damaged, uintmax_t(f.length));
    }
    const host::test::Finished r = work.run({"key Esc", "key Enter"});
    EXPECT_EQ(r.status, 1) << r.err;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(work.readOnly(kSystemFiles[i]), i <= f.file) << kSystemFiles[i];
    EXPECT_EQ(fs::file_size(damaged), f.length < 0 ? 0u : uintmax_t(f.length));
    EXPECT_EQ(work.file("HMTMP.BAT"), std::nullopt);
    EXPECT_FALSE(work.readOnly("HMENUE.BAT"));
  }

  WorkDir work;
  const host::test::Finished r = work.run({"key Enter"}, {"--set", "vga=none"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "Es ist mindestens eine Standard VGA-Karte erforderlichTastendruck f\xC3\xBCr Programmabbruch!");
  for (const char* name : kSystemFiles) EXPECT_FALSE(work.readOnly(name)) << name;
  EXPECT_EQ(work.file("HMTMP.BAT"), std::nullopt);
  EXPECT_FALSE(work.readOnly("HMENUE.BAT"));
}

}  // namespace
}  // namespace tarvo::shell
