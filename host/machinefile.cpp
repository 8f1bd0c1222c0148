// The reader of machine settings, NetWare files and text screen files.
#include "host/machinefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/heldbroadcasts.h"
#include "host/netwareroom.h"
#include "platform/cp437.h"
#include "platform/memory.h"

namespace tarvo::host {

using namespace platform;

namespace {

// Segments count units of 16 bytes, so 64 of them make a kilobyte.
constexpr uint32_t kMaxDosMemoryKb = (0xA000 - Memory::kDosPoolSegment) / 64;  // below video memory
// Versions are written as major times 100 plus a two-digit minor, so 6.22 is 622 and the largest
// is 25599.
constexpr uint32_t kMaxVersion = 255 * 100 + 99;               // major fits a byte
constexpr size_t kMaxNameLength = 47;                          // NetWare server and user names
constexpr size_t kMaxOemLength = 255;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// The common form of a refusal, with the offending value last, as in "ems: not 0 or 1: yes".
std::string refused(const std::string& key, const std::string& why, const std::string& value) {
  return key + ": " + why + ": " + value;
}

// Decimal, or hexadecimal after "0x".
std::string parseNumber(const std::string& key, const std::string& value, uint32_t low,
                        uint32_t high, uint32_t& out) {
  std::string_view digits = value;
  unsigned base = 10;
  // A bare "0x" is too short for this branch; it is read as decimal and refused at the x. Signs
  // and inner blanks are refused as well, since only digits pass the loop.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty()) return refused(key, "not a number", value);
  uint64_t n = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return refused(key, "not a number", value);
    // The cap is above every 32-bit limit, so a capped number still fails the range check below.
    // It also keeps the product far from 64 bits, so a long row of digits cannot wrap round to a
    // small, acceptable number.
    n = std::min<uint64_t>(n * base + d, uint64_t(1) << 40);  // too large stays too large
  }
  if (n < low || n > high)
    return refused(key, "out of range " + std::to_string(low) + ".." + std::to_string(high), value);
  out = uint32_t(n);
  return {};
}

// Writes the field only when the number was accepted. The cast would cut a number too wide for T,
// so `high` must fit the field's type.
template <class T>
std::string parseInto(const std::string& key, const std::string& value, uint32_t low,
                      uint32_t high, T& field) {
  uint32_t n = 0;
  std::string reason = parseNumber(key, value, low, high, n);
  if (reason.empty()) field = T(n);
  return reason;
}

std::string parseFlag(const std::string& key, const std::string& value, bool& field) {
  if (value != "0" && value != "1") return refused(key, "not 0 or 1", value);
  field = value == "1";
  return {};
}

// Finds the value among the names and stores its partner. The names passed on the way are
// collected, so that when none matches the refusal lists them all, as in "not one of none | 87 |
// 287 | 387". The comparison is exact, upper and lower case included.
template <class T, size_t N>
std::string parseChoice(const std::string& key, const std::string& value,
                        const std::pair<const char*, T> (&choices)[N], T& field) {
  std::string names;
  for (const auto& [name, kind] : choices) {
    if (value == name) {
      field = kind;
      return {};
    }
    names += names.empty() ? name : std::string(" | ") + name;
  }
  return refused(key, "not one of " + names, value);
}

// Accepts only well-formed UTF-8. An empty string passes; sequences cut short, stray continuation
// bytes, overlong forms, surrogates and values above 0x10FFFF do not.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0x80 matches no pattern and gives 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // The mask keeps the payload of the first byte, 0x1F for length 2 and 0x07 for length 4. For
    // C3 A9 this gives 3, and the loop makes it 3 << 6 | 0x29, which is 0xE9.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const uint8_t f = uint8_t(s[i + k]);
      if ((f & 0xC0) != 0x80) return false;
      cp = cp << 6 | (f & 0x3F);
    }
    // The least code point that needs each length. C0 AF would decode to 0x2F, which is below
    // 0x80, and is refused as a longer spelling of a one-byte character.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// A UTF-8 text value as CP437; characters the code page lacks are dropped.
std::string parseText(const std::string& key, const std::string& value, size_t maxLength,
                      std::string& field) {
  if (!isValidUtf8(value)) return key + ": not UTF-8 text";
  for (char32_t c : decodeUtf8(value))
    if (c < 0x20 || c == 0x7F) return key + ": control character in the text";
  // The length is checked after conversion, so it counts CP437 characters: an é counts once
  // although it takes two bytes in UTF-8, and dropped characters do not count.
  std::string text = utf8ToCp437(value);
  if (text.size() > maxLength)
    return refused(key, "longer than " + std::to_string(maxLength) + " characters", value);
  field = std::move(text);
  return {};
}

std::string parseHexBytes(const std::string& key, const std::string& value, uint8_t* bytes,
                          size_t count) {
  const std::string why = "not " + std::to_string(count * 2) + " hex digits";
  // The exact length makes every substr below a full pair of digits.
  if (value.size() != count * 2) return refused(key, why, value);
  for (size_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    // The added prefix makes parseNumber read the pair as hexadecimal, so "1f" becomes 31. Bytes
    // before a bad pair are already stored by then, so the caller has to drop the target on a
    // refusal, as loadNetWareFile does with its local result.
    if (!parseNumber(key, "0x" + value.substr(i * 2, 2), 0, 255, n).empty())
      return refused(key, why, value);
    bytes[i] = uint8_t(n);
  }
  return {};
}

std::string parseTime(const std::string& value, LocalDateTime& time) {
  static const std::string kKey = "time";
  // YYYY-MM-DDTHH:MM, optionally :SS
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  // The length is tested first, which keeps the index inside the 19 characters of kShape. A value
  // of 16 characters is compared with the part up to the minutes only.
  const bool shapeOk = (value.size() == 16 || value.size() == 19) && [&] {
    for (size_t i = 0; i < value.size(); ++i) {
      const char c = value[i];
      if (kShape[i] == 'd' ? !(c >= '0' && c <= '9') : c != kShape[i]) return false;
    }
    return true;
  }();
  if (!shapeOk) return refused(kKey, "not a date and time like 2026-01-05T09:05:00", value);
  // Needs no check of its own, because the shape test has shown that these positions hold digits.
  auto num = [&](size_t at, size_t len) {
    unsigned n = 0;
    for (size_t i = at; i < at + len; ++i) n = n * 10 + unsigned(value[i] - '0');
    return n;
  };
  const unsigned year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const unsigned hour = num(11, 2), minute = num(14, 2);
  const unsigned second = value.size() == 19 ? num(17, 2) : 0;
  // The years DOS can keep in its date.
  if (year < 1980 || year > 2099) return refused(kKey, "year out of range 1980..2099", value);
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is tested before it is used as an index into kDays. February gets its 29th day here:
  // 2024-02-29 passes and 2023-02-29 is refused.
  if (month < 1 || month > 12 || day < 1 ||
      day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
    return refused(kKey, "no such date", value.substr(0, 10));
  if (hour > 23 || minute > 59 || second > 59)
    return refused(kKey, "no such time", value.substr(11));
  // The day count serves only to get the weekday, which the text does not give; the other fields
  // are taken from the parsed numbers.
  const int64_t days = Clock::daysFromCivil(int(year), month, day);
  time = LocalDateTime{uint16_t(year), uint8_t(month), uint8_t(day),
                       Clock::fromEpochSeconds(days * 86400, 0).weekday,
                       uint8_t(hour), uint8_t(minute), uint8_t(second), 0};
  return {};
}

// Absolute names and empty ones stay as they are; others are taken from baseDir, not from the
// current folder, unless baseDir is empty.
std::string resolve(const std::string& baseDir, const std::string& file) {
  if (file.empty() || file[0] == '/' || baseDir.empty()) return file;
  return baseDir + "/" + file;
}

// "conf/pc.cfg" gives "conf", "/pc.cfg" gives "/", and a bare "pc.cfg" gives ".", so the result is
// never empty for a path without a folder.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool readSmallFile(const std::string& path, std::string& content, std::string& error, size_t maxBytes) {
  // O_NONBLOCK lets the open return at once on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The kind and size are then asked of the open
  // descriptor, so they belong to the same file that is read, even if the name is given to another
  // meanwhile.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = false;
  if (fstat(fd, &st) != 0) {
    error = path + ": cannot read: " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
  } else if (size_t(st.st_size) > maxBytes) {
    error = path + ": too large (more than " + std::to_string(maxBytes) + " bytes)";
  } else {
    // The size seen by fstat bounds the read: a file that grows meanwhile is read only up to that
    // size, which keeps the limit of maxBytes.
    content.assign(size_t(st.st_size), '\0');
    size_t done = 0;
    ok = true;
    while (done < content.size()) {
      ssize_t n = ::read(fd, content.data() + done, content.size() - done);
      if (n > 0) {
        done += size_t(n);
      } else if (n == 0) {
        // The file became shorter after fstat. What was read counts as the whole content, without
        // the zero bytes that filled the rest.
        content.resize(done);
        break;
      } else if (errno != EINTR) {
        // EINTR does not get here; the loop just reads again. After any other error `content` may
        // be partly filled, so it is of use only when the function returns true.
        error = path + ": cannot read: " + std::strerror(errno);
        ok = false;
        break;
      }
    }
  }
  ::close(fd);
  return ok;
}

namespace {

// Splits `content` into lines (LF or CR LF); a final line break starts no line.
std::vector<std::string_view> splitLines(std::string_view content) {
  // The views point into the caller's text, which must outlive them. Empty lines are kept, so that
  // an index plus one is the line number: "a\n\nb" gives three lines.
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    size_t lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    content.remove_prefix(lf + 1);
  }
  return lines;
}

// Reads `key = value` lines; `apply` gives the reason a line is refused.
bool readKeyValueFile(const std::string& path, std::string& error,
                      const std::function<std::string(const std::string&, const std::string&)>& apply) {
  std::string content;
  if (!readSmallFile(path, content, error, kMaxSettingsFileBytes)) return false;
  // A zero byte is valid UTF-8, so it needs a test of its own.
  if (content.find('\0') != std::string::npos || !isValidUtf8(content)) {
    error = path + ": not a text file";
    return false;
  }
  std::string_view text = content;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // the mark some editors put first
  const auto lines = splitLines(text);
  // Blank lines and comments are skipped but still counted, so the number in an error is the one
  // an editor shows.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = trim(lines[i]);
    // A # starts a comment only at the beginning of a line; further on it belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    // The first equals sign divides the line, so a value may contain more of them. An empty value
    // is handed on, and `apply` decides about it.
    const size_t eq = line.find('=');
    std::string reason;
    if (eq == std::string::npos || trim(line.substr(0, eq)).empty())
      reason = "expected KEY = VALUE: " + line;
    else
      reason = apply(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    // Reading stops at the first refused line, when earlier lines have already been applied. The
    // loaders therefore collect into a copy and hand it over only at the end.
    if (!reason.empty()) {
      error = path + ":" + std::to_string(i + 1) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string applySetting(MachineConfig& config, const std::string& key, const std::string& value,
                         const std::string& baseDir) {
  if (key == "vga")
    return parseChoice(key, value,
                       {std::pair{"vesa", AdapterKind::Vesa}, std::pair{"vga", AdapterKind::Vga},
                        std::pair{"mono", AdapterKind::Monochrome},
                        std::pair{"none", AdapterKind::None}},
                       config.vga);
  if (key == "vesa.version") return parseInto(key, value, 0, kMaxVersion, config.vesaVersion);
  if (key == "vesa.oem") return parseText(key, value, kMaxOemLength, config.vesaOem);
  if (key == "dos.version") return parseInto(key, value, 0, kMaxVersion, config.dosVersion);
  if (key == "dos.oem") return parseInto(key, value, 0, 255, config.dosOem);
  if (key == "cpu")
    return parseChoice(key, value,
                       {std::pair{"86", CpuKind::I86}, std::pair{"286", CpuKind::I286},
                        std::pair{"386", CpuKind::I386}, std::pair{"486", CpuKind::I486},
                        std::pair{"pentium", CpuKind::Pentium}},
                       config.cpu);
  if (key == "fpu")
    return parseChoice(key, value,
                       {std::pair{"none", FpuKind::None}, std::pair{"87", FpuKind::I87},
                        std::pair{"287", FpuKind::I287}, std::pair{"387", FpuKind::I387}},
                       config.fpu);
  // The driver reports free memory in a 16-bit count of kilobytes.
  if (key == "xms.kb") return parseInto(key, value, 0, 0xFFFF, config.xmsKb);
  if (key == "xms.version") return parseInto(key, value, 0, 0xFFFF, config.xmsVersion);
  if (key == "ems") return parseFlag(key, value, config.ems);
  if (key == "mouse.type")
    return parseChoice(key, value,
                       {std::pair{"none", MouseType::None}, std::pair{"bus", MouseType::Bus},
                        std::pair{"serial", MouseType::Serial},
                        std::pair{"inport", MouseType::InPort}, std::pair{"ps2", MouseType::Ps2},
                        std::pair{"hp", MouseType::Hp}},
                       config.mouseType);
  if (key == "mouse.version") return parseInto(key, value, 0, kMaxVersion, config.mouseVersion);
  if (key == "mouse.irq") return parseInto(key, value, 0, 15, config.mouseIrq);
  if (key == "mouse.answers24h") return parseFlag(key, value, config.mouseAnswers24h);
  if (key == "dos.memory.kb") return parseInto(key, value, 0, kMaxDosMemoryKb, config.dosMemoryKb);
  if (key == "timedwait.refused") return parseFlag(key, value, config.timedWaitRefused);
  if (key == "lock") return parseFlag(key, value, config.locked);
  if (key == "lastrun.status") {
    // Parsed into a local first, so a refused value leaves the old status. 0 is out of range here.
    uint32_t status = 0;
    if (std::string why = parseNumber(key, value, 1, 255, status); !why.empty()) return why;
    config.lastRunStatus = int(status);
    return {};
  }
  if (key == "language") {
    // A language code as gettext names its catalogues: en, pt_BR.
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // The length is tested before the characters are indexed. Only the shape is checked: "pt_BR"
    // passes and "PT" does not, while a missing catalogue is found later by loadLanguage.
    const bool code = (value.size() == 2 || value.size() == 5) && lower(value[0]) && lower(value[1]) &&
                      (value.size() == 2 || (value[2] == '_' && upper(value[3]) && upper(value[4])));
    if (value != "auto" && !code) return refused(key, "not de, en, another language code or auto", value);
    config.language = value;
    return {};
  }
  if (key == "dos.fault") {
    // N:full | N:io | N:denied | N:read | N:stop
    static constexpr std::pair<const char*, DiskFaultKind> kKinds[] = {
        {"full", DiskFaultKind::DiskFull},       {"io", DiskFaultKind::IoError}, {"denied", DiskFaultKind::AccessDenied},
        {"read", DiskFaultKind::ReadError}, {"stop", DiskFaultKind::Stop}};
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
      return refused(key, "expected N:full, N:io, N:denied, N:read or N:stop", value);
    // Both halves go into a local fault, and the configuration takes it only when both are good.
    // "3:io" gives 3 as `at` and IoError as `kind`.
    DiskFault fault;
    if (std::string why = parseNumber(key, value.substr(0, colon), 0, 0xFFFFFFFF, fault.at); !why.empty())
      return why;
    if (std::string why = parseChoice(key, value.substr(colon + 1), kKinds, fault.kind); !why.empty()) return why;
    config.diskFault = fault;
    return {};
  }
  if (key == "netware") {
    // Local mode and the room are set anew for each value, so a later `netware` setting leaves
    // nothing of an earlier one's choice.
    config.netwareLocal = value == "local";
    config.netwareRoom.reset();
    if (value == "none") {
      config.netware.reset();
      return {};
    }
    // The scheme is looked at before the value can be taken for a file name, which is what any
    // value not matched here or above and below becomes.
    if (value.starts_with("mqtt://") || value.starts_with("mqtts://")) {
      NetWareRoom room;
      if (std::string why = parseRoomAddress(value, room); !why.empty()) return refused(key, why, value);
      // A room also gets a default NetWareConfig, so config.netware is set in every mode but
      // "none".
      config.netware = NetWareConfig{};
      config.netwareRoom = std::move(room);
      return {};
    }
    // The host's facts are not read here; netwareLocal marks that they are wanted. A file that is
    // really called "local" or "none" can be given as "./local" or "./none".
    if (value == "local") {
      config.netware = NetWareConfig{};
      return {};
    }
    NetWareConfig netware;
    std::string error;
    if (!loadNetWareFile(netware, resolve(baseDir, value), error)) return key + ": " + error;
    config.netware = std::move(netware);
    return {};
  }
  if (key == "netware.password-file") {
    // The password is read only to find out now whether the file is usable. The configuration
    // keeps the path, not the password.
    std::string password;
    const std::string path = resolve(baseDir, value);
    if (std::string why = readPasswordFile(path, password); !why.empty()) return key + ": " + why;
    config.netwarePasswordFile = path;
    return {};
  }
  if (key == "netware.ca") {
    const std::string path = resolve(baseDir, value);
    // Checks only that the file can be read; its content is not looked at here.
    if (::access(path.c_str(), R_OK) != 0) return key + ": " + path + ": " + std::strerror(errno);
    config.netwareCa = path;
    return {};
  }
  if (key == "time") return parseTime(value, config.time);
  if (key == "broadcasts") {
    // The messages are read at once, and the configuration holds them rather than the file's name,
    // so later changes to the file have no effect on it.
    std::vector<std::string> messages;
    std::string error;
    if (!loadHeldBroadcasts(resolve(baseDir, value), messages, error)) return key + ": " + error;
    config.broadcasts = std::move(messages);
    return {};
  }
  if (key == "textscreen") {
    std::vector<uint8_t> screen;
    std::string error;
    if (!loadTextScreen(screen, resolve(baseDir, value), error)) return key + ": " + error;
    config.textScreen = std::move(screen);
    return {};
  }
  return "unknown setting: " + key;
}

bool loadMachineFile(MachineConfig& config, const std::string& path, std::string& error) {
  // Nothing of a file that has an error is taken.
  MachineConfig result = config;
  // Relative names inside the file are taken from the file's own folder, so a machine file can be
  // moved together with the files it names.
  const std::string baseDir = directoryOf(path);
  if (!readKeyValueFile(path, error, [&](const std::string& key, const std::string& value) {
        return applySetting(result, key, value, baseDir);
      }))
    return false;
  config = std::move(result);
  return true;
}

bool loadNetWareFile(NetWareConfig& netware, const std::string& path, std::string& error) {
  // Starts from the defaults, not from what `netware` held, so keys the file leaves out get
  // default values.
  NetWareConfig result;
  auto apply = [&](const std::string& key, const std::string& value) -> std::string {
    if (key == "server") return parseText(key, value, kMaxNameLength, result.server);
    if (key == "user") return parseText(key, value, kMaxNameLength, result.user);
    if (key == "version") return parseInto(key, value, 0, kMaxVersion, result.version);
    if (key == "connections") return parseInto(key, value, 0, 0xFFFF, result.connections);
    if (key == "revision") return parseInto(key, value, 0, 255, result.revision);
    if (key == "connection") return parseInto(key, value, 0, 255, result.connection);
    // Four bytes are written as 8 hex digits, and the two of the application number as 4, without
    // a "0x".
    if (key == "serial") return parseHexBytes(key, value, result.serial, 4);
    if (key == "application") return parseHexBytes(key, value, result.application, 2);
    return "unknown key: " + key;
  };
  if (!readKeyValueFile(path, error, apply)) return false;
  netware = std::move(result);
  return true;
}

bool loadTextScreen(std::vector<uint8_t>& screen, const std::string& path, std::string& error) {
  constexpr size_t kCells = size_t(kScreenColumns) * kScreenRows;
  std::string content;
  if (!readSmallFile(path, content, error, kMaxSettingsFileBytes)) return false;
  // The size alone decides, before any look at the text: a file of exactly 2000 bytes is taken as
  // raw cells, row by row, even if it is also valid UTF-8.
  if (content.size() == kCells) {
    screen.assign(content.begin(), content.end());
    return true;
  }
  if (!isValidUtf8(content)) {
    error = path + ": neither 2000 bytes of code page 437 nor UTF-8 text";
    return false;
  }
  std::string_view text = content;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const auto lines = splitLines(text);
  // A line break after the 25th line does not count as a 26th, since splitLines starts no line
  // there.
  if (lines.size() > size_t(kScreenRows)) {
    error = path + ": more than " + std::to_string(kScreenRows) + " lines";
    return false;
  }
  // Blanks fill everything first, so short lines and missing rows leave blank cells.
  std::vector<uint8_t> result(kCells, ' ');
  for (size_t row = 0; row < lines.size(); ++row) {
    const std::string where = path + ":" + std::to_string(row + 1) + ": ";
    size_t column = 0;
    for (char32_t c : decodeUtf8(lines[row])) {
      if (c == '\t') {
        // Column 3 goes to 8, and column 8 to 16. The cells passed over stay blank.
        column = (column / 8 + 1) * 8;  // tab stops every 8 columns, as on the console
      } else if (c < 0x20 || c == 0x7F) {
        error = where + "control character in the text";
        return false;
      } else if (auto byte = unicodeToCp437(c)) {
        // Past the right edge nothing is stored, as the cell would belong to the next row, but the
        // column still counts up so that the check after the loop sees the excess. Characters
        // without a CP437 byte take no column.
        if (column < size_t(kScreenColumns)) result[row * kScreenColumns + column] = *byte;
        ++column;
      }
    }
    // Exactly 80 is allowed; trailing blanks and tabs count too.
    if (column > size_t(kScreenColumns)) {
      error = where + "longer than " + std::to_string(kScreenColumns) + " characters";
      return false;
    }
  }
  screen = std::move(result);
  return true;
}

}  // namespace tarvo::host
