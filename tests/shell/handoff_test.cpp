/*
 * Checks the batch text that is left in HMTMP.BAT when the shell ends, along with the exit code,
 * text mode, palette and file attributes found afterwards. The hand-off tests open the file first,
 * which empties it, then write the text, and look at the result once slot 3 has been closed
 * directly or by leaveShell.
 */
#include "shell/handoff.h"

#include <cstring>
#include <filesystem>

#include "device/fileslots.h"
#include "shell/startup.h"
#include "shelltest.h"

namespace tarvo::shell {
namespace {

using test::ShellMachine;
using test::ShellTest;

MenuEntry withBatch(const std::string& batch) {
  MenuEntry e;
  std::memcpy(e.batchText.data(), batch.data(), std::min(batch.size(), e.batchText.size()));
  return e;
}

TEST_F(ShellTest, HandOffFileHoldsExactlyTheTextAtOffsetZero) {
  // The literal is split after \x81 because a hex escape takes in all hex digits that follow it,
  // and the "c" of "ck" is one.
  const std::string shellLines =
      "@echo off\r\n"
      "echo ======   zur\x81" "ck zum VIRIZUDIDE mit EXIT !   ======\r\n"
      "COMMAND.COM\r\n";
  struct Case {
    const char* what;
    std::string text, file;
  } cases[] = {
      {"a program entry", programHandoffText(withBatch("cd \\word\r\nword")), "cd \\word\r\nword\r\n"},
      {"an empty batch text", programHandoffText(withBatch("")), "\r\n"},
      {"a batch text from the editor", programHandoffText(withBatch("dir\r\n")), "dir\r\n\r\n"},
      {"a full batch field", programHandoffText(withBatch(std::string(156, 'x'))), std::string(156, 'x') + "\r\n"},
      {"the DOS shell", shellHandoffText(), shellLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 400 bytes are more than the longest case needs (156 + 2 = 158), so a remainder of the old
    // contents would show behind the new text.
    writeHost("HMTMP.BAT", std::string(400, '#'));  // left by an earlier run
    openHandoffFile();
    EXPECT_EQ(readHost("HMTMP.BAT"), "");
    writeHandoff(c.text);
    device::fileClose(3);
    EXPECT_EQ(readHost("HMTMP.BAT"), c.file);
  }
}

TEST_F(ShellTest, AHandOffThatCannotBeWrittenWholeLeavesTheFileEmptyAndStillEndsWithZero) {
  writeSystemFiles();
  startUp();
  openHandoffFile();
  // The shell text is longer than 10 bytes, so the write breaks off part way; the file must then
  // end up empty, not with the first 10 bytes of a command.
  test::FileSizeLimit::set(10);
  writeHandoff(shellHandoffText());
  test::FileSizeLimit::lift();
  EXPECT_EQ(exitCodeOf([] { leaveShell(0, FadeKind::Plain); }), 0);
  EXPECT_EQ(readHost("HMTMP.BAT"), "");
}

TEST(LeaveShell, ClosesTheHandOffFileAndEndsInTextModeWithTheStandardPalette) {
  struct Case {
    int exitCode;
    FadeKind fade;
    std::string text;
  } cases[] = {{1, FadeKind::Stretch, ""}, {0, FadeKind::Plain, "word\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    ShellMachine m;
    m.writeSystemFiles();
    startUp();
    openHandoffFile();
    if (!c.text.empty()) writeHandoff(c.text);
    // Whatever happened meanwhile, the way out marks the standard palette again.
    std::filesystem::permissions(m.path("STANDARD.PAL"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(m.exitCodeOf([&] { leaveShell(c.exitCode, c.fade); }), c.exitCode);
    EXPECT_EQ(m.readHost("HMTMP.BAT"), c.text);
    EXPECT_TRUE(m.inTextMode());
    EXPECT_EQ(m.dacLevels(), ShellMachine::paletteBytes(1));
    EXPECT_TRUE(m.readOnly("STANDARD.PAL"));
  }
}

TEST_F(ShellTest, TheOuterBatchFileBecomesReadOnlyOnlyWhenItExists) {
  markOuterBatch();
  EXPECT_EQ(hostFiles(), std::set<std::string>{});

  writeHost("HMENUE.BAT", "@echo off\r\n");
  ASSERT_EQ(machine().dos().setAttributes("HMENUE.BAT", 6), 0);  // hidden and system
  markOuterBatch();
  uint16_t attributes = 0;
  ASSERT_EQ(machine().dos().getAttributes("HMENUE.BAT", attributes), 0);
  // 6 is hidden (2) plus system (4). The mask 7 covers these two and read-only (1), so a result of
  // 1 means both were cleared, whatever the archive bit says.
  EXPECT_EQ(attributes & 7, 1);
  EXPECT_EQ(readHost("HMENUE.BAT"), "@echo off\r\n");
}

}  // namespace
}  // namespace tarvo::shell
