#include "launcher/vtguard.h"

#include <algorithm>
#include <vector>

namespace tarvo::launcher {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCancel = 0x18, kSubstitute = 0x1A;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// What libvterm keeps of one sequence; the longest real ones are far shorter.
constexpr size_t kMaxFields = 16;
constexpr size_t kMaxParameterBytes = 256;
constexpr size_t kMaxIntermediates = 2;
// No screen position, count or colour needs more; libvterm's own arithmetic
// on larger numbers overflows.
constexpr uint32_t kMaxValue = 65535;

struct Field {
  bool present = false;
  uint32_t value = 0;
  char separator = 0;  // ';' or ':' after it, 0 for the last
};

std::vector<Field> fieldsOf(const std::string& parameters) {
  std::vector<Field> fields(1);
  for (char c : parameters) {
    if (c == ';' || c == ':') {
      fields.back().separator = c;
      fields.emplace_back();
    } else {
      Field& f = fields.back();
      f.present = true;
      f.value = std::min<uint32_t>(f.value * 10 + uint32_t(c - '0'), kMaxValue);
    }
  }
  return fields;
}

void appendFields(const std::vector<Field>& fields, size_t from, size_t to, std::string& out) {
  for (size_t i = from; i < to; ++i) {
    if (fields[i].present) out += std::to_string(fields[i].value);
    if (i + 1 < to) out += fields[i].separator ? fields[i].separator : ';';
  }
}

// How many fields one SGR attribute takes from `at`: an extended colour
// with its values, joined by colons or not, else one.
size_t attributeLength(const std::vector<Field>& fields, size_t at) {
  size_t end = at + 1;
  if (fields[at].separator == ':') {
    while (end < fields.size() && fields[end - 1].separator == ':') ++end;
    return end - at;
  }
  const uint32_t v = fields[at].value;
  if ((v == 38 || v == 48 || v == 58) && at + 1 < fields.size()) {
    const size_t length = fields[at + 1].value == 5 ? 3 : fields[at + 1].value == 2 ? 5 : 1;
    return std::min(length, fields.size() - at);
  }
  return 1;
}

// An SGR of too many fields as several, each attribute whole; one attribute
// too long on its own is dropped.
void splitSgr(const std::vector<Field>& fields, std::string& out) {
  size_t start = 0, end = 0;
  const auto flush = [&] {
    if (end > start) {
      out += "\x1b[";
      appendFields(fields, start, end, out);
      out += 'm';
    }
  };
  while (end < fields.size()) {
    const size_t length = attributeLength(fields, end);
    if (length > kMaxFields) {
      flush();
      start = end = end + length;
      continue;
    }
    if (end + length - start > kMaxFields) {
      flush();
      start = end;
    }
    end += length;
  }
  flush();
}

}  // namespace

void VtGuard::resize(int rows, int columns) { cells_ = std::max(1, rows) * std::max(1, columns); }

void VtGuard::pass(std::string_view bytes, std::string& out, std::vector<size_t>& restores) {
  for (char c : bytes) {
    step(static_cast<unsigned char>(c), out);
    if (restored_) {
      restores.push_back(out.size());
      restored_ = false;
    }
  }
}

void VtGuard::step(unsigned char c, std::string& out) {
  switch (state_) {
    case State::Ground: ground(c, out); break;
    case State::Escape: escape(c, out); break;
    case State::Csi:
    case State::CsiIgnore: csi(c, out); break;
    case State::String:
    case State::StringEscape: string(c, out); break;
  }
}

void VtGuard::ground(unsigned char c, std::string& out) {
  if (!pending_.empty()) {
    if ((c & 0xC0) == 0x80) {
      pending_ += char(c);
      if (pending_.size() == pendingLength_) endCharacter(out);
      return;
    }
    pending_.clear();
    graphic(kReplacement, out);  // cut short
  }
  if (c == kEsc) {
    intermediates_.clear();
    state_ = State::Escape;
  } else if (c == 0x00 || c == 0x7F || c == kCancel || c == kSubstitute) {
    // nothing to show
  } else if (c < 0x20) {
    control(c, out);
  } else if (c < 0x80) {
    graphic(std::string_view(reinterpret_cast<const char*>(&c), 1), out);
  } else if (c >= 0xC2 && c <= 0xF4) {
    pending_.assign(1, char(c));
    pendingLength_ = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  } else {
    graphic(kReplacement, out);
  }
}

// A whole UTF-8 sequence: shown if it is a character, dropped if a C1
// control, replaced if malformed (too long a form, a surrogate, too large).
void VtGuard::endCharacter(std::string& out) {
  const auto byte = [this](size_t i) { return uint32_t(static_cast<unsigned char>(pending_[i])); };
  uint32_t code = byte(0) & (0x7F >> pendingLength_);
  for (size_t i = 1; i < pendingLength_; ++i) code = code << 6 | (byte(i) & 0x3F);
  static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = code >= kLeast[pendingLength_] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
                     code != 0xFFFE && code != 0xFFFF;
  if (!valid) graphic(kReplacement, out);
  else if (code >= 0xA0) graphic(pending_, out);
  pending_.clear();
}

void VtGuard::graphic(std::string_view character, std::string& out) {
  out += character;
  lastGraphic_.assign(character);
}

// A repeat takes only the character just before it: after a control or a
// sequence there is none.
void VtGuard::control(unsigned char c, std::string& out) {
  out += char(c);
  lastGraphic_.clear();
}

bool VtGuard::inSequenceControl(unsigned char c, std::string& out) {
  if (c == kEsc) {
    intermediates_.clear();
    state_ = State::Escape;
  } else if (c == kCancel || c == kSubstitute) {
    state_ = State::Ground;
  } else if (c == 0x00 || c == 0x7F) {
    // ignored where it stands
  } else if (c < 0x20) {
    control(c, out);  // inside a sequence it still acts, at once
  } else if (c >= 0x80) {
    state_ = State::Ground;  // no part of a sequence: it is cut short, the byte is text
    ground(c, out);
  } else {
    return false;
  }
  return true;
}

void VtGuard::escape(unsigned char c, std::string& out) {
  if (inSequenceControl(c, out)) return;
  if (c < 0x30) {
    if (intermediates_.size() <= kMaxIntermediates) intermediates_ += char(c);  // one more marks too many
    return;
  }
  state_ = State::Ground;
  if (c != '[') lastGraphic_.clear();  // a control sequence's own final decides
  if (!intermediates_.empty()) {
    // libvterm opens a control sequence or a string on these finals
    // whatever comes between; no real sequence ends so.
    const bool opens = c == '[' || c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_' || c == '\\';
    if (intermediates_.size() <= kMaxIntermediates && !opens) out += "\x1b" + intermediates_ + char(c);
    return;
  }
  switch (c) {
    case '[':
      leader_ = 0;
      parameters_.clear();
      state_ = State::Csi;
      break;
    // Strings (a title, a device's data) never change the screen's cells:
    // they are read to their end and dropped.
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      oscString_ = c == ']';
      state_ = State::String;
      break;
    case '\\':
      break;  // an end of string without one
    case 'c':
      out += "\x1b" "c";
      restored_ = true;
      break;
    case '8':
      out += "\x1b" "8";
      restored_ = true;
      break;
    default:
      out += '\x1b';
      out += char(c);
  }
}

void VtGuard::csi(unsigned char c, std::string& out) {
  if (inSequenceControl(c, out)) return;
  if (c >= 0x40) {
    if (state_ == State::Csi) dispatchCsi(c, out);
    state_ = State::Ground;
    return;
  }
  if (state_ == State::CsiIgnore) return;
  const bool parameter = (c >= '0' && c <= '9') || c == ';' || c == ':';
  if (c >= 0x3C && c <= 0x3F && !leader_ && parameters_.empty() && intermediates_.empty()) {
    leader_ = char(c);
  } else if (parameter && intermediates_.empty() && parameters_.size() < kMaxParameterBytes) {
    parameters_ += char(c);
  } else if (c < 0x30 && intermediates_.size() < kMaxIntermediates) {
    intermediates_ += char(c);
  } else {
    state_ = State::CsiIgnore;
  }
}

void VtGuard::dispatchCsi(unsigned char final, std::string& out) {
  const std::vector<Field> fields = fieldsOf(parameters_);
  const bool plain = !leader_ && intermediates_.empty();
  if (plain && final == 'b') {
    // The repeat is written out here, as the characters it stands for.
    int count = fields[0].present && fields[0].value > 0 ? int(fields[0].value) : 1;
    if (lastGraphic_.empty()) return;
    count = std::min(count, cells_);
    for (int i = 0; i < count; ++i) out += lastGraphic_;
    return;
  }
  lastGraphic_.clear();
  if (fields.size() > kMaxFields) {
    if (plain && final == 'm') splitSgr(fields, out);
    return;
  }
  out += "\x1b[";
  if (leader_) out += leader_;
  appendFields(fields, 0, fields.size(), out);
  out += intermediates_;
  out += char(final);
  // A restore of the cursor, a mode (the alternate screen's restores it), a
  // soft reset.
  restored_ = final == 'u' || final == 'h' || final == 'l' || final == 'p';
}

void VtGuard::string(unsigned char c, std::string& out) {
  if (state_ == State::StringEscape) {
    state_ = State::Ground;
    // ESC \ ends the string; an ESC before anything else ends it too and
    // begins a sequence of its own.
    if (c != '\\') {
      intermediates_.clear();
      escape(c, out);
    }
    return;
  }
  if (c == kEsc) state_ = State::StringEscape;
  else if (c == kCancel || c == kSubstitute || (c == 0x07 && oscString_)) state_ = State::Ground;
}

}  // namespace tarvo::launcher
