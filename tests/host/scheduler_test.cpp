/*
 * Plays scripts on a machine with a virtual clock and checks at which millisecond each event
 * arrives and how the run ends. runHeadless parses the text, schedules it from the machine's
 * current time, attaches a HeadlessFrontEnd as host link and steps the program until a ProgramExit
 * is thrown. RecordingInput takes the place of the real input and stamps events with the machine
 * time, so the results are exact.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/headless.h"
#include "host/script.h"
#include "host/scriptrunner.h"
#include "platform/machine.h"
#include "recording.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

using platform::Machine;
using platform::ScanKey;

std::optional<ScanKey> testKeys(std::string_view name) {
  if (name == "a") return ScanKey{0x1E, false};
  if (name == "Ctrl") return ScanKey{0x1D, false};
  return std::nullopt;
}

using test::RecordingInput;

// A code of -1 means that no ProgramExit was caught.
struct Outcome {
  int code = -1;
  uint64_t endedAt = 0;
};

// Runs `step` over and over on a headless machine playing `text` until the
// run ends; a run that does not end within 10 virtual minutes fails.
template <typename Step>
Outcome runHeadless(const std::string& text, Machine& m, RecordingInput& input, std::ostream& err,
                Step step) {
  Script script;
  std::string error;
  EXPECT_TRUE(parseScript(text, "t.txt", script, error, testKeys)) << error;
  ScriptRunner runner("t.txt", scheduleScript(script, m.now()));
  HeadlessFrontEnd front(runner, input, err);
  m.setHostLink(&front);
  Outcome r;
  try {
    while (m.now() < 600'000'000) step(m);
    ADD_FAILURE() << "the run did not end";
  } catch (const platform::ProgramExit& e) {
    r.code = e.code;
  }
  r.endedAt = m.now();
  // The front end is a local of this function while the machine belongs to the caller, so the link
  // must be taken off before returning.
  m.setHostLink(nullptr);
  return r;
}

Machine makeMachine() { return Machine(platform::MachineConfig{}, platform::Clock::makeVirtual({})); }

const char* kScript =
    "key Ctrl+a\n"
    "type ab\n"
    "click 5 6\n"
    "wait 100\n"
    "move 3 -4\n"
    "broadcast hi\n"
    "press 1 2\n"
    "release\n";

// Each line happens 10 ms after the previous one has finished.
const std::vector<std::string> kExpected = {
    "10 down 1D", "10 down 1E", "11 up 1E", "11 up 1D",  // key: 1 ms down
    "21 type a", "31 type b",                            // characters 10 ms apart
    "41 place 5,6", "41 buttons 1", "81 buttons 0",      // click: held 40 ms
    "201 motion 3,-4",                                   // after wait 100 from 91
    "211 broadcast hi",
    "221 place 1,2", "221 buttons 1",
    "231 buttons 0",
};

TEST(HeadlessScheduler, PollingProgramGetsEventsOnTimeAndEndsWhenScriptRunsOut) {
  Machine m = makeMachine();
  RecordingInput input(m);
  std::ostringstream err;
  Outcome r = runHeadless(kScript, m, input, err, [](Machine& m) { m.idlePoll(); });
  EXPECT_EQ(input.timed, kExpected);
  EXPECT_EQ(r.code, 3);
  // Ran out 10 ms after the last line; the next empty poll ends the run.
  EXPECT_EQ(r.endedAt, 241'000u);
  EXPECT_NE(err.str().find("ran out"), std::string::npos);
}

TEST(HeadlessScheduler, LongWaitsStopAtEventsAndTheRunEndsSixtySecondsAfterRunningOut) {
  Machine m = makeMachine();
  RecordingInput input(m);
  std::ostringstream err;
  // A program that never polls for input, only waits for long stretches.
  Outcome r = runHeadless(kScript, m, input, err, [](Machine& m) { m.pause(7'000'000); });
  EXPECT_EQ(input.timed, kExpected);
  EXPECT_EQ(r.code, 3);
  // The end falls on the limit itself, not on the end of whichever pause is running then.
  EXPECT_EQ(r.endedAt, 241'000u + HeadlessFrontEnd::kRunOutLimitUs);
}

TEST(HeadlessScheduler, PictureLinesWriteFilesAndAFailureEndsTheRunWithTwo) {
  test::TempDir dir;
  Machine m = makeMachine();
  RecordingInput input(m);
  std::ostringstream err;
  const std::string shot = dir.path("s.png"), colours = dir.path("c.png");
  Outcome r = runHeadless("screenshot " + shot + "\ncolours " + colours + "\nwait 10\n", m, input, err,
                      [](Machine& m) { m.idlePoll(); });
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(test::readPng(shot).format, uint32_t(PNG_FORMAT_RGB));
  EXPECT_EQ(test::readPng(colours).format, uint32_t(PNG_FORMAT_GRAY));

  Machine m2 = makeMachine();
  RecordingInput input2(m2);
  std::ostringstream err2;
  r = runHeadless("wait 5\nscreenshot " + dir.path("no/such/dir/s.png") + "\nkey a\n", m2, input2,
                  err2, [](Machine& m) { m.idlePoll(); });
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.endedAt, 25'000u);
  EXPECT_EQ(err2.str().rfind("t.txt:2: ", 0), 0u) << err2.str();
  EXPECT_TRUE(input2.timed.empty()) << "lines after the failure were delivered";
}

TEST(HeadlessScheduler, AnEmptyScriptRunsOutAfterTenMilliseconds) {
  Machine m = makeMachine();
  RecordingInput input(m);
  std::ostringstream err;
  // With no events at all the initial 10 ms are still waited for.
  Outcome r = runHeadless("# nothing\n", m, input, err, [](Machine& m) { m.idlePoll(); });
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.endedAt, 10'000u);
}

}  // namespace
}  // namespace tarvo::host
