/*
 * Drives editText through simulated key presses and checks both the edited bytes and the pixels
 * drawn on the 640-pixel-wide screen. The editor keeps control until its text is ended, so keys,
 * mouse movements and screen captures are all scheduled before the call and take effect while it
 * waits. A RunLimit around the calls bounds the run if the editor fails to return. Text results
 * are compared as whole zero-filled buffers, screens as arrays indexed by y * 640 + x.
 */
#include "shell/textedit.h"

#include <array>
#include <string>
#include <vector>

#include "keyscript.h"
#include "screencheck.h"
#include "shell/mainscreen.h"
#include "shell/startup.h"
#include "platform/mousedriver.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace tarvo::shell {
namespace {

using Buffer = std::array<char, 157>;

// The batch text window: text area (165,140)-(475,340), text from
// (169,149), ten pixels a line.
constexpr uint16_t kBatchX = 169, kBatchY = 149;

class TextEditTest : public test::ShellTest {
 protected:
  void SetUp() override {
    writeSystemFiles();
    startUp();
    drawMainScreen();
  }
  // Edits `text` with the steps and gives the whole buffer back.
  Buffer edit(const std::string& text, uint16_t maximum, uint16_t mode, const std::vector<std::string>& steps) {
    // The zero fill supplies the terminator, since copy writes none. Nor does copy check the size
    // of the array: a text may have at most 156 characters, leaving one byte for the zero.
    Buffer buffer{};
    text.copy(buffer.data(), text.size());
    // Scheduling has to come before editText. The value returned for the last step also sets the
    // limit, with five million to spare for the editor to finish.
    test::RunLimit limit(*this, test::scheduleSteps(*this, steps) + 5'000'000);
    editText(buffer.data(), maximum, mode);
    return buffer;
  }
  // Expected buffers are zero to the last byte, so a comparison also fails when deleted characters
  // remain behind the end of the text.
  static Buffer padded(const std::string& text) {
    Buffer buffer{};
    text.copy(buffer.data(), text.size());
    return buffer;
  }
};

TEST_F(TextEditTest, KeysEditTheTextInPlace) {
  // Mode 2 edits several lines and ends on Enter in an empty last line; mode 1 edits one line and
  // ends on the first Enter. The maximum counts CR and LF as two characters but not the closing
  // zero.
  struct Case {
    const char* what;
    std::string text;
    uint16_t maximum, mode;
    std::vector<std::string> steps;
    std::string result;
  };
  // A line break needs two free places out of 156: 155 + 2 is too long, so Enter ends the edit,
  // while 154 + 2 just fits.
  const std::string line155(155, 'x'), line154(154, 'x');
  // The cursor starts at the end of the text. In the first case X and Y give "abX\r\nYcd"; the
  // first Backspace removes X, the second joins the lines to "abYcd", and Del takes Y. The first
  // Enter then adds the line break, the second ends on the empty line.
  const Case cases[] = {
      {"the cursor steps over CR LF as one; Backspace and Del take both bytes",
       "ab\r\ncd",
       156,
       2,
       {"<Home>", "<Left>", "X", "<Right>", "Y", "<Left>", "<Left>", "<Backspace>", "<Right>", "<Backspace>", "<Del>",
        "<End>", "<Enter>", "<Enter>"},
       "abcd\r\n"},
      {"Up keeps the column, Down stops at the end of a shorter line",
       "ab\r\nx",
       156,
       2,
       {"<Up>", "Z", "<Down>", "Q", "<Enter>", "<Enter>"},
       "aZb\r\nxQ\r\n"},
      {"an empty batch text ends after two Enter presses", "", 156, 2, {"<Enter>", "<Enter>"}, "\r\n"},
      {"Enter on an empty line in the middle adds a line",
       "a\r\n\r\nb",
       156,
       2,
       {"<Up>", "<Enter>", "<Down>", "<End>", "<Enter>", "<Enter>"},
       "a\r\n\r\n\r\nb\r\n"},
      {"Home, End and Down on the last line", "ab\r\ncd", 156, 2, {"<Home>", "1", "<End>", "2", "<Up>", "<Home>", "3",
                                                                  "<Down>", "<Down>", "4", "<Enter>", "<Enter>"},
       "3ab\r\n1cd24\r\n"},
      {"no room for a line break: Enter ends", line155, 156, 2, {"<Home>", "<Enter>"}, line155},
      {"the last line break that fits, then Enter ends", line154, 156, 2, {"<Enter>", "<Enter>"},
       line154 + "\r\n"},
      {"the hot key is overwritten in place and cannot be switched to insert",
       "a",
       1,
       1,
       {"x", "<Ins>", "y", "<Right>", "z", "<Enter>"},
       "z"},
      {"an empty hot key takes one character", "", 1, 1, {"q", "r", "<Enter>"}, "r"},
      {"a full field takes nothing more until Backspace makes room",
       "ABCDEFGH",
       8,
       1,
       {"X", "<Backspace>", "Y", "Z", "<Ins>", "<Home>", "q", "<End>", "r", "<Enter>"},
       "qBCDEFGY"},
      {"overwrite at the end of the text appends", "ab", 8, 1, {"<Ins>", "<Left>", "c", "d", "<Enter>"}, "acd"},
      {"function keys, Esc and Tab are ignored; Enter ends a single line at once",
       "ab",
       30,
       1,
       {"<F1>", "<Esc>", "<Tab>", "<F10>", "\x84", "<Enter>"},
       "ab\x84"},
      {"deleting in an empty text changes nothing", "", 8, 1, {"<Del>", "<Backspace>", "<Left>", "<Enter>"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(edit(c.text, c.maximum, c.mode, c.steps), padded(c.result));
    // A dialog left open would make the next case's editText return without reading its keys.
    EXPECT_EQ(toolkit::tk().windows.dialogOpen, 0);
  }
}

TEST_F(TextEditTest, ReturnsAtOnceWhileADialogIsOpen) {
  toolkit::openDialog(100, 100, 200, 200, 3, 0);
  Buffer buffer = padded("abc");
  // No key is scheduled here, so an editor that waited for one would run into this limit.
  test::RunLimit limit(*this, 1'000'000);
  editText(buffer.data(), 8, 1);
  EXPECT_EQ(buffer, padded("abc"));
  toolkit::closeDialog();
}

// "Lnn" for lines from..to, CR LF between them.
std::string numberedLines(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) {
    if (n > from) text += "\r\n";
    // Two digits keep each label three characters wide. With equal bounds the result is one label
    // without a line break, as the row checks need.
    text += "L" + std::string(n < 10 ? "0" : "") + std::to_string(n);
  }
  return text;
}

TEST_F(TextEditTest, TheBatchWindowShowsTheEighteenLinesAroundTheCursor) {
  test::Screen atEnd, afterUp;
  at(400'000, [&] { atEnd = screenIndices(); });
  std::vector<std::string> steps(18, "<Up>");
  const uint64_t end = test::scheduleSteps(*this, steps);
  at(end, [&] { afterUp = screenIndices(); });
  steps.clear();
  for (int i = 0; i < 20; ++i) steps.push_back("<Down>");
  steps.push_back("<Enter>");
  steps.push_back("<Enter>");
  test::scheduleSteps(*this, steps, end + 100'000);
  Buffer buffer = padded(numberedLines(1, 20));
  test::RunLimit limit(*this, 60'000'000);
  editText(buffer.data(), 156, 2);
  EXPECT_EQ(buffer, padded(numberedLines(1, 20) + "\r\n"));

  // The window (161,140)-(625,340) in cyan with the white text area and the
  // two hint lines right of it.
  EXPECT_EQ(atEnd[140 * 640 + 161], 0);
  EXPECT_EQ(atEnd[200 * 640 + 600], 3);
  EXPECT_EQ(atEnd[200 * 640 + 300], 15);
  EXPECT_EQ(atEnd[140 * 640 + 165], 0) << "the text area's frame";
  test::expectText(atEnd, 0, "Ende mit [RETURN]", 482, 230, 0);
  test::expectText(atEnd, 0, "am Zeilenanfang", 482, 242, 0);

  // The cursor on line 20: lines 3 to 20, the cursor an underscore after
  // the last line's text.
  for (int row = 0; row < 18; ++row)
    test::expectText(atEnd, 0, numberedLines(3 + row, 3 + row), kBatchX, uint16_t(kBatchY + 10 * row), 0);
  // The underscore starts one pixel left of the next character: 169 + 3 * 8 - 1 = 192. Its row is
  // the ninth of the eighteenth line.
  for (uint16_t x = 192; x < 200; ++x) EXPECT_EQ(atEnd[(kBatchY + 170 + 8) * 640 + x], 0) << x;
  // Up to line 2: lines 1 to 18.
  for (int row = 0; row < 18; ++row)
    test::expectText(afterUp, 0, numberedLines(1 + row, 1 + row), kBatchX, uint16_t(kBatchY + 10 * row), 0);
}

TEST_F(TextEditTest, ALongLineIsCutAtTheRightEdgeButStillEdited) {
  // The line has 41 characters, so the Backspace removes a P that lies beyond the visible part.
  const std::string line = std::string(37, 'a') + "MNOP";
  test::Screen shown;
  const uint64_t end = test::scheduleSteps(*this, {"<Backspace>"});
  at(end, [&] { shown = screenIndices(); });
  test::scheduleSteps(*this, {"<Enter>", "<Enter>"}, end + 100'000);
  Buffer buffer = padded(line);
  test::RunLimit limit(*this, 10'000'000);
  editText(buffer.data(), 156, 2);
  EXPECT_EQ(buffer, padded(std::string(37, 'a') + "MNO\r\n"));
  // 38 characters show, the 38th at x = 465; nothing of the rest.
  test::expectGlyph(shown, 0, false, 'M', 465, kBatchY, 0);
  // The 38th character covers x = 465 to 472. A 39th would start at 473 and cross the edge at 475,
  // so these columns must stay white.
  for (uint16_t y = kBatchY; y < kBatchY + 10; ++y)
    for (uint16_t x = 473; x < 475; ++x) EXPECT_EQ(shown[y * 640 + x], 15) << x << "," << y;
}

TEST_F(TextEditTest, TheSingleLineWindowsSitWhereTheirFieldsSayAndGiveTheScreenBack) {
  struct Case {
    uint16_t maximum, x1, x2;
  };
  // The edges follow from w = maximum + 1: x1 = 316 - 5 * w and x2 = 470 + 5 * w. For maximum 8, w
  // is 9, giving 271 and 515.
  const Case cases[] = {{8, 271, 515}, {1, 306, 480}, {30, 161, 625}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    const test::Screen before = screenIndices();
    test::Screen open;
    at(400'000, [&] { open = screenIndices(); });
    edit("", c.maximum, 1, {"<Enter>"});
    EXPECT_EQ(open[228 * 640 + c.x1], 0);
    EXPECT_EQ(open[252 * 640 + c.x2], 0);
    EXPECT_EQ(open[240 * 640 + c.x2 - 3], 3);
    EXPECT_NE(open[240 * 640 + c.x2 + 1], 3);
    const uint16_t w = c.maximum + 1;
    test::expectText(open, 0, "Ende mit [RETURN]", uint16_t(327 + 5 * w), 237, 0);
    // The cursor of the empty text at its start.
    for (uint16_t x = 0; x < 8; ++x) EXPECT_EQ(open[(237 + 8) * 640 + 324 - 5 * w - 1 + x], 0);
    EXPECT_EQ(screenIndices(), before);
  }
}

// While it waits for a key the editor runs the screen saver after the idle
// time; a mouse movement starts the idle time again.
TEST_F(TextEditTest, TheIdleTimeRunsTheScreenSaver) {
  struct Counting : toolkit::UtilityServices {
    int saverRuns = 0;
    void runScreenSaver() override { ++saverRuns; }
    uint16_t idleMinutes() override { return 1; }
  };
  struct Case {
    uint64_t moveAt;  // 0: no movement
    int saverRuns;
  };
  // Enter comes at 90 seconds. Without movement the saver is due once, at 60; movement at 40 puts
  // it off to 100, after the edit has ended.
  for (const Case& c : {Case{0, 1}, Case{40'000'000, 0}}) {
    SCOPED_TRACE(c.moveAt);
    Counting services;
    toolkit::UtilityServices* const before = toolkit::tk().utilities;
    toolkit::tk().utilities = &services;
    if (c.moveAt) at(c.moveAt, [this] { machine().mouse().hostMotion(20, 0); });
    pressAt(90'000'000, "Enter");
    Buffer buffer = padded("ab");
    test::RunLimit limit(*this, 100'000'000);
    editText(buffer.data(), 8, 1);
    // The toolkit holds a pointer to the local `services`, so the former one must be back before
    // the round ends.
    toolkit::tk().utilities = before;
    EXPECT_EQ(services.saverRuns, c.saverRuns);
    EXPECT_EQ(buffer, padded("ab"));
  }
}

}  // namespace
}  // namespace tarvo::shell
