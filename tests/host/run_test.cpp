/*
 * Calls run() in-process with small lambdas in place of a real program, and checks the exit
 * status, the two output streams and the screenshot left on disk. The tests go through runTarvo,
 * which captures both streams as strings and packs them with the status into a Result. An
 * exception thrown inside the lambda, a plain return value and a failure before or after the
 * program all end up as that one status. Scripts and pictures live in a temporary directory made
 * afresh by each test.
 */
#include "host/run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/machine.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

// The loop has no exit of its own: control leaves only when idlePoll() throws, as it does here
// once the script has run out.
int idleForever(platform::Machine& m) {
  for (;;) m.idlePoll();
}

struct Result {
  int status;
  std::string out, err;
};

Result runTarvo(const std::vector<std::string>& args, const Program& program) {
  std::ostringstream out, err;
  int status = run(args, program, out, err, {}, coreFrontEnds());
  return {status, out.str(), err.str()};
}

TEST(Run, HeadlessScriptRunningOutGivesThreeAndTheScreenshot) {
  test::TempDir dir;
  const std::string script = dir.write("s.txt", "wait 500\n");
  uint64_t endedAt = 0;
  uint16_t year = 0;
  Result r = runTarvo({"--headless", "--script", script, "--screenshot", dir.path("end.png"),
                       "--dir", dir.root().string()},
                      [&](platform::Machine& m) {
                        year = m.clock().localTime().year;
                        try {
                          idleForever(m);
                        } catch (...) {
                          // The end of the run passes through the program as an exception. It has
                          // to be rethrown: swallowed here, the lambda would go on to return 0 and
                          // the status 3 would be lost.
                          endedAt = m.now();
                          throw;
                        }
                        return 0;
                      });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(endedAt, 520'000u);  // virtual time: 10 + 500 + 10 ms
  EXPECT_EQ(year, 2026);         // the default start of the virtual clock
  EXPECT_NE(r.err.find("ran out"), std::string::npos);
  test::Png png = test::readPng(dir.path("end.png"));
  EXPECT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.format, uint32_t(PNG_FORMAT_RGB));
}

TEST(Run, TheProgramsExitCodeIsTheStatus) {
  test::TempDir dir;
  // A wait of 100 s outlasts the program, so the status comes from endProgram(1) and not from the
  // script running out, which would give 3.
  const std::string script = dir.write("s.txt", "wait 100000\n");
  Result r = runTarvo({"--headless", "--script", script, "--screenshot", dir.path("end.png")},
                      [](platform::Machine& m) -> int {
                        m.pause(2'000'000);
                        m.endProgram(1);
                      });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(test::readPng(dir.path("end.png")).ok);

  // The other way out: no endProgram(), just a return from the lambda, whose 0 becomes the status.
  r = runTarvo({"--headless", "--script", script}, [](platform::Machine&) { return 0; });
  EXPECT_EQ(r.status, 0);
}

TEST(Run, ErrorsBeforeAndAfterTheProgram) {
  test::TempDir dir;
  bool ran = false;
  auto program = [&](platform::Machine&) {
    ran = true;
    return 0;
  };
  Result r = runTarvo({"--headless", "--script", dir.write("bad.txt", "wait\n")}, program);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, dir.path("bad.txt") + ":1: missing argument: usage: wait MS\n");
  EXPECT_FALSE(ran);

  const std::string shot = dir.path("no/dir/end.png");
  // An empty script is valid, so the program runs and returns 0; the screenshot fails only
  // afterwards, and its 2 replaces that 0.
  r = runTarvo({"--headless", "--script", dir.write("ok.txt", ""), "--screenshot", shot}, program);
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.status, 2);
  // rfind with position 0 tests for a prefix, which leaves the wording after "PNG" open.
  EXPECT_EQ(r.err.rfind("tarvo: --screenshot " + shot + ": cannot write the PNG", 0), 0u) << r.err;

  r = runTarvo({"--help"}, program);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Exit status"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::host
