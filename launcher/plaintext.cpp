/*
 * Reduces terminal output to its last 25 rows of text in code page 437. Each byte passes through a
 * small state machine that drops escape sequences, then through a UTF-8 decoder, and lands in a
 * scrolling queue of rows. Cursor movements and colours are skipped, not carried out.
 */
#include "launcher/plaintext.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "launcher/cp437.h"
#include "launcher/screen.h"

namespace tarvo::launcher {

namespace {

class PlainText {
 public:
  void take(unsigned char c) {
    switch (state_) {
      case State::Text: text(c); break;
      case State::Escape:
        // Bytes 0x20 to 0x2F keep the state: in ESC ( B the parenthesis is passed over and B ends
        // the sequence.
        if (c == '[') state_ = State::Csi;
        else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') state_ = State::String;
        else if (c >= 0x30 || c < 0x20) state_ = State::Text;  // its final byte, or a control cutting it short
        break;
      case State::Csi:
        // Parameters lie below 0x40, so ESC [ 3 1 m ends at the m.
        if (c >= 0x40 || c < 0x20) state_ = State::Text;
        break;
      case State::String:
        if (c == 0x1B) state_ = State::StringEscape;
        else if (c == 0x07 || c == 0x18 || c == 0x1A) state_ = State::Text;
        break;
      // The byte after the ESC is swallowed, such as the backslash that closes the string.
      case State::StringEscape: state_ = c == 0x1B ? State::StringEscape : State::Text; break;
    }
  }

  std::string picture() const {
    std::string out(size_t(kPictureColumns) * kPictureRows, ' ');
    // There are 1 to 25 rows, so this cannot wrap; 3 rows start at row 22.
    const size_t top = kPictureRows - rows_.size();
    for (size_t r = 0; r < rows_.size(); ++r) out.replace((top + r) * kPictureColumns, kPictureColumns, rows_[r]);
    return out;
  }

 private:
  enum class State { Text, Escape, Csi, String, StringEscape };

  void text(unsigned char c) {
    if (need_ > 0) {
      if ((c & 0xC0) == 0x80) {
        code_ = code_ << 6 | (c & 0x3F);
        if (--need_ == 0) character(code_);
        return;
      }
      // A broken sequence shows as one '?', and the byte that broke it is then handled in its own
      // right: E2 41 gives "?A".
      need_ = 0;
      put('?');
    }
    if (c == 0x1B) state_ = State::Escape;
    else if (c == '\r') column_ = 0;
    else if (c == '\n' || c == '\v' || c == '\f') newLine();
    else if (c == '\b') column_ = std::max(0, column_ - 1);
    else if (c == '\t') column_ = std::min(kPictureColumns - 1, (column_ / 8 + 1) * 8);
    else if (c < 0x20 || c == 0x7F) return;
    else if (c < 0x80) put(c);
    else if (c >= 0xC2 && c <= 0xF4) {
      // The mask keeps the lead byte's payload bits: C3 A9 needs 1 more byte, starts as 3 and
      // becomes 3 << 6 | 0x29 = 0xE9.
      need_ = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
      code_ = c & (0x3F >> need_);
    } else {
      put('?');
    }
  }

  void character(uint32_t code) {
    if (code >= 0x80 && code < 0xA0) return;  // a C1 control
    const auto byte = toCp437(char32_t(code));
    put(byte ? *byte : '?');
  }

  // Leaves the column alone; only a carriage return resets it.
  void newLine() {
    rows_.emplace_back(size_t(kPictureColumns), ' ');
    if (rows_.size() > size_t(kPictureRows)) rows_.pop_front();
  }

  void put(uint8_t byte) {
    // Wrapping waits for the next character, so a full row of 80 followed by CR LF does not leave
    // an empty row.
    if (column_ >= kPictureColumns) {
      newLine();
      column_ = 0;
    }
    rows_.back()[size_t(column_++)] = char(byte);
  }

  State state_ = State::Text;
  // Starts with one blank row, because put() writes to rows_.back().
  std::deque<std::string> rows_{std::string(size_t(kPictureColumns), ' ')};
  int column_ = 0;
  int need_ = 0;
  uint32_t code_ = 0;
};

}  // namespace

std::string plainTextPicture(std::string_view output) {
  PlainText text;
  for (char c : output) text.take(static_cast<unsigned char>(c));
  return text.picture();
}

}  // namespace tarvo::launcher
