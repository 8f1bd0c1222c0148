#include "shell/textedit.h"

#include <cstring>

#include "device/device.h"
#include "device/draw.h"
#include "device/keyboard.h"
#include "device/mouse.h"
#include "device/text.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "platform/messages.h"

namespace tarvo::shell {

namespace {

using namespace device::key;
constexpr char kCr = 13, kLf = 10;
constexpr uint16_t kShownLines = 18;
constexpr uint16_t kLineHeight = 10, kCellWidth = 8;

// The text being edited and the cursor, which never rests between the CR
// and the LF of a line break.
class Field {
 public:
  Field(char* text, uint16_t maximum, bool singleLine)
      : text_(text), maximum_(maximum), singleLine_(singleLine), length_(uint16_t(std::strlen(text))) {
    cursor_ = maximum == 1 ? 0 : length_;
    insert_ = maximum > 1;
  }

  const char* text() const { return text_; }
  uint16_t length() const { return length_; }
  uint16_t cursor() const { return cursor_; }
  void homeForOneCharacter() {
    if (maximum_ == 1) cursor_ = 0;
  }

  // False once the key has ended editing.
  bool act(uint16_t key) {
    switch (key) {
      case kIns: insert_ = !insert_ && maximum_ > 1; break;
      case kRight: right(); break;
      case kLeft: left(); break;
      case kUp: up(); break;
      case kDown: down(); break;
      case kHome: cursor_ = lineStart(cursor_); break;
      case kEnd: cursor_ = lineEnd(cursor_); break;
      case kDel:
        if (cursor_ < length_) erase(cursor_, breakAt(cursor_) ? 2 : 1);
        break;
      case kBackspace: backspace(); break;
      case kEnter: return enter();
      default:
        if (key >= 32 && key <= 159) type(char(key));
        break;
    }
    return true;
  }

  // The number of line breaks before the cursor.
  uint16_t cursorLine() const {
    uint16_t line = 0;
    for (uint16_t i = 0; i < cursor_; ++i)
      if (breakAt(i)) ++line;
    return line;
  }
  // Where line `line` (from 0) begins.
  uint16_t startOfLine(uint16_t line) const {
    uint16_t i = 0;
    for (; i < length_ && line > 0; ++i)
      if (breakAt(i)) {
        ++i;
        --line;
      }
    return i;
  }
  // The LF of a line break.
  bool lineFeedAt(uint16_t i) const { return i > 0 && breakAt(uint16_t(i - 1)); }

 private:
  bool breakAt(uint16_t i) const { return i + 1 < length_ && text_[i] == kCr && text_[i + 1] == kLf; }
  uint16_t lineStart(uint16_t i) const {
    while (i > 0 && !lineFeedAt(uint16_t(i - 1))) --i;
    return i;
  }
  // The CR ending the line of `i`, or the end of the text.
  uint16_t lineEnd(uint16_t i) const {
    while (i < length_ && !breakAt(i)) ++i;
    return i;
  }
  // Up to `column` characters into the line starting at `start`.
  uint16_t intoLine(uint16_t start, uint16_t column) const {
    const uint16_t end = lineEnd(start);
    return uint16_t(start + column < end ? start + column : end);
  }

  void right() {
    if (cursor_ < length_) cursor_ = uint16_t(cursor_ + (breakAt(cursor_) ? 2 : 1));
  }
  void left() {
    if (cursor_ == 0) return;
    --cursor_;
    if (lineFeedAt(cursor_)) --cursor_;
  }
  void up() {
    const uint16_t start = lineStart(cursor_);
    if (start == 0) return;
    cursor_ = intoLine(lineStart(uint16_t(start - 2)), uint16_t(cursor_ - start));
  }
  void down() {
    if (cursor_ >= length_) return;
    const uint16_t column = uint16_t(cursor_ - lineStart(cursor_));
    const uint16_t end = lineEnd(cursor_);
    cursor_ = end == length_ ? length_ : intoLine(uint16_t(end + 2), column);
  }
  void backspace() {
    if (cursor_ == 0) return;
    const uint16_t n = lineFeedAt(cursor_ - 1) ? 2 : 1;
    cursor_ = uint16_t(cursor_ - n);
    erase(cursor_, n);
  }
  // Enter ends a single line at once, and several lines when they end with a
  // line break at the cursor or when no further line break fits.
  bool enter() {
    if (singleLine_) return false;
    const bool endsWithBreak = length_ >= 2 && text_[length_ - 2] == kCr && text_[length_ - 1] == kLf;
    if (cursor_ == length_ && endsWithBreak) return false;
    if (length_ + 2 > maximum_) return false;
    insert(cursor_, "\r\n", 2);
    return true;
  }
  void type(char c) {
    if (insert_ || cursor_ == length_ || text_[cursor_] == kCr) {
      if (length_ + 1 > maximum_) return;
      insert(cursor_, &c, 1);
    } else {
      text_[cursor_++] = c;
    }
  }

  // Inserts `n` bytes at `at` (the caller has checked the maximum) and puts
  // the cursor behind them.
  void insert(uint16_t at, const char* bytes, uint16_t n) {
    std::memmove(text_ + at + n, text_ + at, size_t(length_ - at) + 1);
    std::memcpy(text_ + at, bytes, n);
    length_ = uint16_t(length_ + n);
    cursor_ = uint16_t(at + n);
  }
  // Removes `n` bytes at `at`; the freed bytes at the end become zero.
  void erase(uint16_t at, uint16_t n) {
    std::memmove(text_ + at, text_ + at + n, size_t(length_ - at - n) + 1);
    std::memset(text_ + length_ - n, 0, n);
    length_ = uint16_t(length_ - n);
  }

  char* text_;
  uint16_t maximum_;
  bool singleLine_;
  uint16_t length_;
  uint16_t cursor_ = 0;
  bool insert_ = false;
};

// The geometry of the window and its text area from the size values w and h.
struct Layout {
  uint16_t w, h;
  uint16_t areaLeft() const { return uint16_t(320 - 5 * w); }
  uint16_t areaRight() const { return uint16_t(320 + 5 * w); }
  uint16_t areaTop() const { return uint16_t(244 - h / 2); }
  uint16_t areaBottom() const { return uint16_t(236 + h / 2); }
};

// Draws the text in the 8 x 8 font, from the line that keeps the cursor's
// line among the 18 shown, with the cursor as an underscore. Lines are cut
// at the right edge.
void drawField(const Field& field, const Layout& l) {
  device::fillBox(uint16_t(l.areaLeft() + 2), uint16_t(l.areaTop() + 2), uint16_t(l.areaRight() - 2),
                  uint16_t(l.areaBottom() - 2), 15);
  device::setFont(0, 0);
  device::DrawState& ds = device::dev().draw;
  ds.textColour = 0;
  ds.horizontalAlign = device::align::kLeft;
  ds.verticalAlign = device::align::kTop;

  const uint16_t line = field.cursorLine();
  const uint16_t first = line >= kShownLines ? field.startOfLine(uint16_t(line - (kShownLines - 1))) : 0;
  const uint16_t left = uint16_t(l.areaLeft() + 4), edge = uint16_t(l.areaRight() - 8);
  uint16_t x = left, y = uint16_t(l.areaTop() + 5), shown = 0;
  device::hidePointer();
  for (uint16_t i = first; i <= field.length(); ++i) {
    if (field.lineFeedAt(i)) {
      x = left;
      y = uint16_t(y + kLineHeight);
      ++shown;
      continue;
    }
    if (x < edge && shown < kShownLines) {
      const char c = field.text()[i];
      if (i < field.length() && c != kCr) device::drawGlyph(x, y, uint8_t(c));
      if (i == field.cursor()) device::drawGlyph(uint16_t(x - 1), uint16_t(y + 1), '_');
    }
    x = uint16_t(x + kCellWidth);
  }
  device::showPointer();
}

// The next key; the mouse only keeps the screen saver away.
uint16_t waitForKey() {
  uint32_t idleStart = toolkit::idleSeconds();
  for (;;) {
    toolkit::checkIdle(idleStart);
    if (const uint16_t key = device::readKeyWhileWaiting()) return key;
  }
}

}  // namespace

void editText(char* text, uint16_t maximum, uint16_t mode) {
  if (toolkit::tk().windows.dialogOpen) return;
  const bool singleLine = mode == kSingleLine;
  Field field(text, maximum, singleLine);
  const Layout l{uint16_t(maximum < 35 ? maximum + 1 : 31), uint16_t(singleLine ? 24 : 200)};

  toolkit::openDialog(uint16_t(316 - 5 * l.w), uint16_t(240 - l.h / 2), uint16_t(470 + 5 * l.w),
                      uint16_t(240 + l.h / 2), 3, 0);
  toolkit::drawValueBox(l.areaLeft(), l.areaTop(), l.areaRight(), l.areaBottom());
  toolkit::saveDrawState(2);
  device::setTextColour(0);
  device::setFont(0, 0);
  device::setTextAlign(device::align::kLeft, device::align::kCentred);
  const uint16_t hintX = uint16_t(327 + 5 * l.w);
  if (singleLine) {
    device::drawText(hintX, 241, platform::tr("Ende mit [RETURN]"));
  } else {
    device::drawText(hintX, 234, platform::tr("Ende mit [RETURN]"));
    device::drawText(hintX, 246, platform::tr("am Zeilenanfang"));
  }

  do {
    field.homeForOneCharacter();
    drawField(field, l);
  } while (field.act(waitForKey()));

  toolkit::restoreDrawState(2);
  toolkit::closeDialog();
}

}  // namespace tarvo::shell
