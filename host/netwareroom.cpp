/*
 * Holds what can be said of a room without talking to its broker. parseRoomAddress() turns the
 * configured address into a NetWareRoom, from which the other functions derive port, topics, user
 * name and the facts shown for the server. Those facts are computed from the address and the
 * host's names alone, so stations agree on them without exchanging anything. The password is read
 * separately from a file with its own checks. Functions that can fail report it as text, and leave
 * their result alone when they do.
 */
#include "host/netwareroom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace tarvo::host {

namespace {

constexpr std::string_view kTopicRoot = "tarvo/";
constexpr size_t kMaxPassword = 4096;
// The key of the numbers' derivation: any fixed 16 bytes that stand for rooms.
constexpr uint8_t kRoomKey[16] = {0x54, 0x61, 0x72, 0x76, 0x6F, 0x2D, 0x52, 0x6F,
                                  0x6F, 0x6D, 0x2D, 0x53, 0x65, 0x72, 0x69, 0x61};

bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    // The lead byte's top bits give the length of the character: 0xC3 shifted by 5 is 6, so two
    // bytes. A byte that cannot lead, such as 0xA9, gives 0 and is refused.
    const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The length check comes before the loop, so a character cut off at the end is not read past
    // the text.
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::array<uint8_t, 32> digestOf(std::string_view text) {
  // With a fixed key the same text gives the same digest on every host. Another key would change
  // the numbers of every room and station.
  return hmacSha256(kRoomKey, sizeof kRoomKey, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

uint16_t brokerPort(const platform::NetWareRoom& room) {
  // Port 0 stands for an address that names none.
  return room.port ? room.port : room.tls ? 8883 : 1883;
}

bool isTopicLevel(std::string_view name) {
  if (name.empty() || !isUtf8(name)) return false;
  for (char c : name)
    if (c == '/' || c == '+' || c == '#' || uint8_t(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string parseRoomAddress(std::string_view address, platform::NetWareRoom& room) {
  // Works on a copy that replaces the caller's room at the very end, so a bad address changes
  // nothing. After the scheme, "ops@broker:1884/lab" gives user ops, host broker, port 1884 and
  // room lab.
  platform::NetWareRoom r = room;
  std::string_view rest = address;
  if (rest.starts_with("mqtt://")) {
    r.tls = false;
    rest.remove_prefix(7);
  } else if (rest.starts_with("mqtts://")) {
    r.tls = true;
    rest.remove_prefix(8);
  } else {
    return "not mqtt:// or mqtts://";
  }
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return "no /ROOM after the broker";
  std::string_view authority = rest.substr(0, slash);
  const std::string_view roomName = rest.substr(slash + 1);
  // The split was at the first slash, so a further one ends up in the room's name and is refused
  // here.
  if (!isTopicLevel(roomName)) return "the room needs a name without '/', '+' or '#'";
  r.user.clear();
  // The last '@' divides, so a user name may hold one itself: "a@b@broker" is user a@b at broker.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    r.user = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
    if (r.user.empty() || !isUtf8(r.user) || r.user.find(':') != std::string::npos)
      return "the user needs a name (a password goes in netware.password-file)";
  }
  std::string_view host = authority;
  r.port = 0;
  // An IPv6 address has colons of its own, so brackets mark where it ends. Whichever branch runs,
  // authority is left with ":PORT" or nothing.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return "no ] after the address";
    host = authority.substr(1, close - 1);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority[0] != ':') return "not a port after the address";
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    authority.remove_prefix(colon);
  } else {
    authority = {};
  }
  if (!authority.empty()) {
    const std::string_view digits = authority.substr(1);
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so the end is compared to refuse
    // "1883x". A lone colon leaves no digits, and 70000 parses but is out of range.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 1 ||
        port > 65535)
      return "the port needs a number from 1 to 65535";
    r.port = uint16_t(port);
  }
  if (host.empty()) return "no broker host";
  for (char c : host)
    if (uint8_t(c) <= 0x20 || c == '/' || c == '@' || uint8_t(c) >= 0x7F) return "not a host name";
  r.host = std::string(host);
  r.room = std::string(roomName);
  room = std::move(r);
  return {};
}

std::string roomTopic(const platform::NetWareRoom& room) {
  return std::string(kTopicRoot) + room.room + "/room";
}

std::string userTopic(const platform::NetWareRoom& room, std::string_view login) {
  return std::string(kTopicRoot) + room.room + "/user/" + std::string(login);
}

std::string stationTopic(const platform::NetWareRoom& room, std::string_view host) {
  return std::string(kTopicRoot) + room.room + "/station/" + std::string(host);
}

std::string addressedTopic(const platform::NetWareRoom& room, std::string_view to, std::string& error) {
  if (to == "room") return roomTopic(room);
  // Each prefix is paired with the function that builds its topic: "station:pc1" in room lab
  // becomes tarvo/lab/station/pc1. The name is checked first, as a '/' in it would reach into
  // another level.
  for (const auto& [prefix, topic] : {std::pair{std::string_view("user:"), &userTopic},
                                      std::pair{std::string_view("station:"), &stationTopic}}) {
    if (!to.starts_with(prefix)) continue;
    const std::string_view name = to.substr(prefix.size());
    if (!isTopicLevel(name)) {
      error = "--to " + std::string(to) + ": the name may not be empty or hold '/', '+' or '#'";
      return {};
    }
    return topic(room, name);
  }
  error = "--to needs room, user:NAME or station:HOST, not '" + std::string(to) + "'";
  return {};
}

std::string brokerUser(const platform::NetWareRoom& room, const HostFacts& facts) {
  return room.user.empty() ? facts.loginName : room.user;
}

std::string stationClientId(const HostFacts& facts) {
  // The broker finds a kept session by this id, and the application number is derived from it.
  // Changing its form would leave old sessions behind and alter that number.
  return "tarvo-" + facts.loginName + "@" + facts.hostName;
}

platform::NetWareConfig roomNetWare(const platform::NetWareRoom& room, const HostFacts& facts,
                                    const RoomLogin& login) {
  platform::NetWareConfig n;
  n.server = binderyName(room.host);
  n.version = uint16_t(login.protocol);
  n.connections = 0;
  n.revision = 0;
  if (login.loggedIn) {
    n.connection = 1;
    n.user = binderyName(facts.loginName);
  }
  // Uses the effective port, so an address that spells out 1883 and one that leaves it out give
  // the same serial. The host goes in as written: two names for one broker give two serials.
  const std::string address = room.host + ":" + std::to_string(brokerPort(room)) + "/" + room.room;
  platform::NetWareConfig numbers;
  setNumbersFrom(digestOf(address), numbers);
  // Takes just the serial from the room's digest; the application number comes from the second
  // digest, which differs by user and host.
  std::memcpy(n.serial, numbers.serial, sizeof n.serial);
  setNumbersFrom(digestOf(stationClientId(facts)), numbers);
  std::memcpy(n.application, numbers.application, sizeof n.application);
  return n;
}

std::string readPasswordFile(const std::string& path, std::string& password) {
  // O_NOFOLLOW refuses a path whose last part is a symbolic link. The checks below use the open
  // descriptor, so they hold for the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return path + ": " + std::strerror(errno);
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = path + ": not a file";
  } else if (st.st_mode & 077) {
    // Any permission for group or others is enough to refuse, not just reading. The three digits
    // are taken out of the mode one by one: 0640 is shown as 0640.
    why = path + ": others may read it (mode 0" + std::to_string((st.st_mode >> 6) & 7) +
          std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + "; chmod 600 it)";
  } else if (st.st_size > off_t(kMaxPassword)) {
    why = path + ": longer than a password";
  } else {
    std::string text(size_t(st.st_size), '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    // An empty file passes, since 0 bytes were expected and read; the password is then empty and
    // the client sends none.
    if (n != ssize_t(text.size())) {
      why = path + ": cannot read it";
    } else {
      // Editors tend to end the line, and that ending is not part of the password: "abc\r\n" gives
      // "abc".
      text = text.substr(0, text.find('\n'));
      if (!text.empty() && text.back() == '\r') text.pop_back();
      password = std::move(text);
    }
  }
  ::close(fd);
  return why;
}

}  // namespace tarvo::host
