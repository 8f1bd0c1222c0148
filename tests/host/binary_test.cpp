// The real tarvo binary, run as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "subprocess.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

// Puts the path of the built binary in front of the arguments and hands back what the run left:
// its exit status, standard output and standard error, which the tests check separately.
test::Finished tarvo(const std::vector<std::string>& args) {
  std::vector<std::string> command{std::string(TARVO_BINARY)};
  command.insert(command.end(), args.begin(), args.end());
  return test::runProgram(command);
}

TEST(Binary, HelpAndVersion) {
  auto help = tarvo({"--help"});
  EXPECT_EQ(help.status, 0);
  // With a start position of 0, rfind can match only at the very beginning, so this asks that the
  // help opens with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: tarvo [OPTIONS]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_EQ(help.err, "");

  auto version = tarvo({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tarvo 0.1.0\n");
}

TEST(Binary, BadInputExitsTwoWithOneMessage) {
  test::TempDir dir;
  const std::string bad = dir.write("bad.txt", "# test\nwait 10\n\nclick 10 500\nkey Esc\n");
  // The length is given because the text holds a NUL, at which a plain literal would end: 7 bytes
  // for "wait 1\n" and 6 for the rest make 13.
  const std::string binary = dir.write("bin.txt", std::string("wait 1\nty\0pe\n", 13));
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole of standard error
  };
  const Case cases[] = {
      {{"--bogus"}, "tarvo: unknown option '--bogus' (see tarvo --help)\n"},
      {{"--headless"}, "tarvo: --headless needs --script FILE (see tarvo --help)\n"},
      {{"--headless", "--script", bad}, bad + ":4: Y must be from 0 to 479, not 500\n"},
      {{"--script=" + binary}, binary + ":2: NUL byte (not a text file?)\n"},
      {{"--headless", "--script", dir.path("none.txt")},
       dir.path("none.txt") + ": cannot open the script: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    auto r = tarvo(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    // The whole of standard error is compared, so a second message or an added usage text fails
    // the case.
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Binary, RunsTheShellInTheWorkingDirectory) {
  test::TempDir dir, work;
  // The shell runs in a copy of its files, because it writes HMTMP.BAT into its working directory
  // and the source tree must stay as it is.
  for (const char* name : {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI"})
    std::filesystem::copy_file(std::filesystem::path(TARVO_SOURCE_DIR) / "data" / name, work.root() / name);
  auto r = tarvo({"--headless", "--script", dir.write("s.txt", "wait 2000\nkey F10\n"), "--dir",
                  work.root().string(), "--screenshot", dir.path("end.png")});
  EXPECT_EQ(r.status, 1) << r.err;  // F10: leave, nothing to run
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::exists(work.path("HMTMP.BAT")));
  // With nothing to run, the batch file is still written, but empty.
  EXPECT_EQ(std::filesystem::file_size(work.path("HMTMP.BAT")), 0u);
  EXPECT_TRUE(test::readPng(dir.path("end.png")).ok);

  // The working directory is checked before the shell starts.
  r = tarvo({"--headless", "--script", dir.path("s.txt"), "--dir", dir.path("nowhere")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tarvo: --dir " + dir.path("nowhere") + ": not a directory\n");
}

// The front ends by name: --headless is short for --front-end headless, and
// the window (SDL's dummy driver here) plays the same script in real time.
TEST(Binary, ChoosesTheFrontEndByName) {
  test::TempDir dir, work;
  for (const char* name : {"STANDARD.PAL", "ANWENDER.PAL", "TARVO.INI"})
    std::filesystem::copy_file(std::filesystem::path(TARVO_SOURCE_DIR) / "data" / name, work.root() / name);
  const std::string script = dir.write("s.txt", "wait 1500\nkey F10\n");
  auto r = tarvo({"--front-end", "telnet"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tarvo: --front-end needs window, headless or vnc, not 'telnet' (see tarvo --help)\n");
  r = tarvo({"--front-end=headless"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tarvo: --front-end headless needs --script FILE (see tarvo --help)\n");

  r = tarvo({"--headless", "--script", script, "--dir", work.root().string(), "--screenshot", dir.path("short.png")});
  EXPECT_EQ(r.status, 1) << r.err;
  r = tarvo({"--front-end=headless", "--script", script, "--dir", work.root().string(), "--screenshot",
             dir.path("long.png")});
  EXPECT_EQ(r.status, 1) << r.err;
  const test::Png shortForm = test::readPng(dir.path("short.png")), longForm = test::readPng(dir.path("long.png"));
  // The pixels are compared only once both pictures were read, so that two failed reads cannot
  // pass as equal pictures.
  ASSERT_TRUE(shortForm.ok && longForm.ok);
  EXPECT_EQ(shortForm.pixels, longForm.pixels) << "the two forms ran differently";

  // The dummy drivers let the window run without a display or a sound device, and the temporary
  // runtime folder keeps the run out of the user's own.
  r = test::runProgram({TARVO_BINARY, "--front-end", "window", "--script", script, "--dir", work.root().string()},
                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + dir.root().string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tarvo::host
