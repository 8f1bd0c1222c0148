/*
 * Turns script text into a list of input commands, or into a message naming file and line. Loading
 * reads a regular file within the size limit and hands its text on to be cut into lines; each line
 * has its bytes checked, and one that is not blank or comment fills one entry. The line parser's
 * methods store a reason and return false on failure, so they chain with &&. Limits on pictures
 * and running time are kept across lines, and the caller's script is replaced only when the whole
 * text has passed.
 */
#include "host/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/scriptrunner.h"
#include "platform/cp437.h"
#include "platform/scancodes.h"

namespace tarvo::host {

namespace {

using Kind = ScriptLine::Kind;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Fills from the right, lowest four bits first: hex(0x9F, 4) gives 009F.
std::string hex(uint32_t v, int digits) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s(size_t(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF) and no
// control characters except the tab. Returns the reason, empty when clean.
std::string checkText(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    uint32_t c;
    size_t n;
    // The lead byte gives the length and the first payload bits. 80 to BF only continue a
    // character, C0 and C1 could only begin overlong forms, and F5 upwards only values past
    // U+10FFFF, so none of them may start one.
    if (b < 0x80) { c = b; n = 1; }
    else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1F; n = 2; }
    else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0F; n = 3; }
    else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07; n = 4; }
    else return "invalid UTF-8 at byte " + std::to_string(i + 1);
    if (i + n > s.size()) return "invalid UTF-8 at byte " + std::to_string(i + 1);
    for (size_t k = 1; k < n; ++k) {
      uint8_t t = uint8_t(s[i + k]);
      if ((t & 0xC0) != 0x80) return "invalid UTF-8 at byte " + std::to_string(i + 1);
      c = c << 6 | (t & 0x3F);
    }
    // Two-byte forms need no test, as a lead byte of at least C2 already puts them at U+0080 or
    // above. E0 80 80 decodes to 0 and fails here for being below 0x800.
    if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return "invalid UTF-8 at byte " + std::to_string(i + 1);
    if (c == 0) return "NUL byte (not a text file?)";
    if ((c < 0x20 && c != '\t') || c == 0x7F || (c >= 0x80 && c <= 0x9F))
      return "control character U+" + hex(c, 4);
    i += n;
  }
  return {};
}

// The views point into the text behind `s` and last no longer than it does. Blanks in a row give
// no empty words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A '#' at the start or after a blank begins a comment.
std::string_view withoutComment(std::string_view s) {
  // 'key F1 #x' is cut to 'key F1 ', while the '#' in 'a#b' stays.
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '#' && (i == 0 || isBlank(s[i - 1]))) return s.substr(0, i);
  return s;
}

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only; other bytes must match exactly.
bool equalsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

// `lookup` is a reference, so the function behind it must outlive the parser. `why` has a meaning
// only after a method has returned false.
struct LineParser {
  const KeyLookup& lookup;
  std::string why;

  bool fail(std::string reason) {
    why = std::move(reason);
    return false;
  }

  // The whole word must be a decimal number: '12x' fails because the conversion stops at the x.
  // The bounds must fit an int, or the cast at the end would change the value.
  bool number(std::string_view word, std::string_view what, long long min, long long max, int& out) {
    long long v = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // Without this, '-0' would convert to 0 and pass.
    if (first != last && *first == '-' && min >= 0) first = last;  // no sign where none belongs
    auto [end, ec] = std::from_chars(first, last, v);
    if (first == last || end != last || ec == std::errc::invalid_argument)
      return fail(std::string(what) + " must be a whole number, not '" + std::string(word) + "'");
    // On overflow from_chars leaves v as it was, here 0, so the range test alone would take a huge
    // number for 0.
    if (ec == std::errc::result_out_of_range || v < min || v > max)
      return fail(std::string(what) + " must be from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", not " + std::string(word));
    out = int(v);
    return true;
  }

  // w[0] is the command itself, so `w` must not be empty. 'click 5' has one argument where two are
  // wanted and is reported as missing one.
  bool arguments(const std::vector<std::string_view>& w, size_t count, std::string_view usage) {
    if (w.size() - 1 != count)
      return fail(std::string(w.size() - 1 < count ? "missing argument" : "extra argument") +
                  ": usage: " + std::string(usage));
    return true;
  }

  // Takes modifiers off the front and appends their keys in the order written, with the main key
  // last.
  bool key(std::string_view name, ScriptLine& out) {
    static constexpr std::string_view kModifiers[] = {"Ctrl", "Shift", "Alt"};
    bool used[3] = {false, false, false};
    std::string_view rest = name;
    for (;;) {
      size_t plus = rest.find('+');
      // A plus at the very end is itself the key: 'Ctrl++' gives Ctrl, then looks up '+'.
      if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
      std::string_view part = rest.substr(0, plus);
      int which = -1;
      for (int m = 0; m < 3; ++m)
        if (equalsFolded(part, kModifiers[m])) which = m;
      if (which < 0) return fail("unknown modifier '" + std::string(part) + "' in '" + std::string(name) + "'");
      if (used[which]) return fail(std::string(kModifiers[which]) + "+ given twice in '" + std::string(name) + "'");
      used[which] = true;
      // Looks up the spelling from the table, so 'ctrl' does not depend on how the lookup treats
      // case.
      auto k = lookup(kModifiers[which]);
      if (!k) return fail("unknown key '" + std::string(kModifiers[which]) + "'");
      out.keys.push_back(*k);
      rest = rest.substr(plus + 1);
    }
    auto k = lookup(rest);
    if (!k) return fail("unknown key '" + std::string(rest) + "'");
    out.keys.push_back(*k);
    return true;
  }

  // Appends one code page 437 byte for each character, so `out` is no longer UTF-8. After a
  // failure it may hold the characters before the bad one.
  bool text(std::string_view s, std::string_view command, std::string& out) {
    if (s.empty()) return fail(std::string(command) + " needs TEXT");
    for (char32_t c : platform::decodeUtf8(s)) {
      // checkText lets tabs through because they separate words, so text has to refuse them
      // itself.
      if (c == '\t') return fail("tab in " + std::string(command) + " text");
      auto b = platform::unicodeToCp437(c);
      if (!b) return fail("character U+" + hex(uint32_t(c), 4) + " is not in code page 437");
      out += char(*b);
    }
    return true;
  }

  // Fills `out` from one non-blank, non-comment line.
  bool parse(std::string_view line, ScriptLine& out) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    std::string_view command = line.substr(i, end - i);
    std::string_view rest = line.substr(end);
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);

    // Text runs to the end of the line, so it may hold '#'.
    if (command == "type") return out.kind = Kind::Type, text(rest, command, out.text);
    // Blanks at the end of the line stay part of the text.
    if (command == "broadcast") return out.kind = Kind::Broadcast, text(rest, command, out.text);

    auto w = words(withoutComment(line));
    if (command == "screenshot" || command == "colours") {
      out.kind = command == "screenshot" ? Kind::Screenshot : Kind::Colours;
      // The name may hold blanks: 'screenshot my shot.png # end' gives 'my shot.png'.
      out.text = std::string(trimEnd(withoutComment(rest)));
      if (out.text.empty()) return fail(std::string(command) + " needs FILE");
      return true;
    }
    if (command == "key") {
      out.kind = Kind::Key;
      return arguments(w, 1, "key NAME") && key(w[1], out);
    }
    if (command == "click" || command == "press") {
      out.kind = command == "click" ? Kind::Click : Kind::Press;
      // The count must be checked first, since w[1] and w[2] exist only once it has passed.
      return arguments(w, 2, std::string(command) + " X Y") && number(w[1], "X", 0, 639, out.x) &&
             number(w[2], "Y", 0, 479, out.y);
    }
    if (command == "release") {
      out.kind = Kind::Release;
      return arguments(w, 0, "release");
    }
    if (command == "move") {
      out.kind = Kind::Move;
      return arguments(w, 2, "move DX DY") && number(w[1], "DX", -kMaxMickeys, kMaxMickeys, out.x) &&
             number(w[2], "DY", -kMaxMickeys, kMaxMickeys, out.y);
    }
    if (command == "wait") {
      out.kind = Kind::Wait;
      int ms = 0;
      if (!arguments(w, 1, "wait MS") || !number(w[1], "MS", 0, kMaxWaitMs, ms)) return false;
      // The lower bound of 0 keeps the conversion to unsigned from wrapping.
      out.ms = uint32_t(ms);
      return true;
    }
    return fail("unknown command '" + std::string(command) + "'");
  }
};

}  // namespace

bool parseScript(std::string_view text, const std::string& name, Script& script,
                 std::string& error, const KeyLookup& lookup) {
  // A named local, because the parser keeps a reference to it for the whole loop.
  KeyLookup byName = lookup ? lookup : KeyLookup(platform::scanKeyByName);
  LineParser parser{byName, {}};
  Script result;
  result.name = name;
  // A UTF-8 byte order mark would otherwise become part of the first command.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  int pictures = 0;
  uint64_t elapsed = 0;
  while (!text.empty()) {
    ++number;
    size_t nl = text.find('\n');
    // Without a newline nl is npos and substr takes all that is left. A newline at the very end
    // starts no further line.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    auto fail = [&](const std::string& why) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    // Measured before the carriage return is removed, so that byte counts towards the limit and
    // the newline does not.
    if (line.size() > kMaxScriptLineBytes)
      return fail("line longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::string why = checkText(line); !why.empty()) return fail(why);
    // Serves only to skip blank and comment lines; the parser gets the whole line, as text may
    // hold '#'.
    std::string_view content = withoutComment(line);
    if (words(content).empty()) continue;
    ScriptLine parsed;
    parsed.line = number;
    if (!parser.parse(line, parsed)) return fail(parser.why);
    if (parsed.kind == Kind::Screenshot || parsed.kind == Kind::Colours) {
      if (++pictures > kMaxPictures)
        return fail("more than " + std::to_string(kMaxPictures) + " screenshot and colours lines");
    }
    // The line's time as the schedule will give it, with the gaps around it.
    elapsed += kLineGapUs + lineDuration(parsed);
    // The extra gap is the one that would follow if this were the last line. It is not kept in
    // `elapsed`, as the next line adds its own.
    if (elapsed + kLineGapUs > kMaxScriptTimeUs)
      return fail("the script runs longer than " + std::to_string(kMaxScriptTimeUs / 60'000'000) +
                  " minutes of virtual time");
    result.lines.push_back(std::move(parsed));
  }
  script = std::move(result);
  return true;
}

bool loadScript(const std::string& path, Script& script, std::string& error,
                const KeyLookup& lookup) {
  // Non-blocking, so that a FIFO without a writer cannot hang the start.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open the script: " + std::strerror(errno);
    return false;
  }
  // Closes the descriptor on every return below.
  struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
  struct stat st{};
  // Asks the open descriptor, not the path, so the file checked is the file read. A directory can
  // be opened for reading too and is refused here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": the script is not a regular file";
    return false;
  }
  if (uint64_t(st.st_size) > kMaxScriptBytes) {
    error = path + ": the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    return false;
  }
  // Read in chunks up to the limit: the file may change while we read.
  std::string text;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal came before any byte was read, so nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": cannot read the script: " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text.append(chunk, size_t(n));
    // Tested after each chunk, so the text never grows more than one chunk past the limit.
    if (text.size() > kMaxScriptBytes) {
      error = path + ": the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
  }
  return parseScript(text, path, script, error, lookup);
}

}  // namespace tarvo::host
