/*
 * Carries one line of text per connection from sendBroadcast to a listening shell, and one answer
 * line back. open() claims the socket path; poll() accepts connections into pending_ and has
 * serve() read each one until frameLine() finds a message, a refusal or a need for more bytes. A
 * message then passes through broadcastText() into the NetWare queue. The listening side works on
 * non-blocking sockets, while the sending side waits with time limits.
 */
#include "host/broadcastchannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/cp437.h"
#include "platform/netware.h"

namespace tarvo::host {

namespace {

constexpr size_t kMaxText = 57;
// Limits each single wait, not the whole exchange: every poll for more of the answer starts a new
// five seconds.
constexpr int kReplyTimeoutMs = 5000;
constexpr size_t kMaxReply = 256;

std::string errnoText() { return std::strerror(errno); }

// "/run/x/b" gives "/run/x", "/b" gives "/" and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when the folder is a real folder of this user's that nobody else
// may enter, else why not.
std::string unsafeFolder(const std::string& folder) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder is refused as not being a folder.
  if (::lstat(folder.c_str(), &st) != 0) return folder + ": " + errnoText();
  if (!S_ISDIR(st.st_mode)) return folder + ": not a folder";
  if (st.st_uid != ::geteuid()) return folder + ": belongs to another user";
  // Any permission bit for group or others refuses the folder, not just the right to enter: mode
  // 0740 fails too.
  if (st.st_mode & 077) return folder + ": open to other users (mode 0" + std::to_string((st.st_mode >> 6) & 7) +
                                 std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ")";
  return {};
}

bool addressOf(const std::string& path, sockaddr_un& address, std::string& error) {
  address = {};
  address.sun_family = AF_UNIX;
  // The size must stay below the array's, because the terminating zero is copied along with the
  // path.
  if (path.size() >= sizeof address.sun_path) {
    error = path + ": too long for a socket's name";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Connects without waiting; the socket, or -1 with errno set.
int connectTo(const sockaddr_un& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // A non-blocking connect to a Unix socket fails with EAGAIN when the listener's backlog is full.
  // Somebody does listen then, so it counts as connected and open() leaves that socket alone.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EAGAIN) {
    const int saved = errno;
    ::close(fd);
    // close may change errno, and open() decides by it whether the socket file is a leftover.
    errno = saved;
    return -1;
  }
  return fd;
}

bool sameUser(int fd) {
  // The kernel supplies these credentials, so the other side cannot choose what is reported here.
  // A failed query counts as another user.
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// True when the answer went out whole: the sender is still there to read it.
bool reply(int fd, const std::string& text) {
  const std::string line = text + "\n";
  // MSG_NOSIGNAL makes a closed peer an error instead of a SIGPIPE that would end the program. A
  // partial send also counts as failure.
  return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(line.size());
}

// The next UTF-8 character of `s` from `i`, or nullopt (one byte used) when
// the bytes there are not the shortest form of a character.
std::optional<char32_t> nextCharacter(std::string_view s, size_t& i) {
  const uint8_t b = uint8_t(s[i]);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three. A
  // stray continuation byte gives 0.
  const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > s.size()) {
    ++i;
    return std::nullopt;
  }
  // The shift leaves the lead byte's payload bits. E2 82 AC starts as 2, becomes 0x82 and ends as
  // 0x20AC.
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const uint8_t f = uint8_t(s[i + k]);
    // Only the lead byte is used up, so the byte that broke the sequence is read again as a start:
    // C3 41 becomes "?A".
    if ((f & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    c = c << 6 | (f & 0x3F);
  }
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (C0 80 would decode to 0), values past the end of Unicode and the
  // surrogates.
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += length;
  return c;
}

}  // namespace

std::string broadcastSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/tarvo/broadcast";
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return (temp / ("tarvo-" + std::to_string(::geteuid())) / "broadcast").string();
}

std::string broadcastText(std::string_view utf8) {
  std::string text;
  // The limit counts CP437 bytes, one per character, so a multi-byte UTF-8 character uses up just
  // one of the 57.
  for (size_t i = 0; i < utf8.size() && text.size() < kMaxText;) {
    const std::optional<char32_t> c = nextCharacter(utf8, i);
    if (c && (*c < 0x20 || (*c >= 0x7F && *c < 0xA0))) {
      text += ' ';
    } else if (auto byte = c ? platform::unicodeToCp437(*c) : std::nullopt) {
      text += char(*byte);
    } else {
      text += '?';
    }
  }
  return text;
}

std::unique_ptr<BroadcastChannel> BroadcastChannel::open(const std::string& path, std::string& error) {
  sockaddr_un address;
  if (!addressOf(path, address, error)) return nullptr;
  const std::string folder = folderOf(path);
  // Creates the last folder of the path only; its parent must exist. A folder that is already
  // there is no error, but goes through the same check below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": cannot create: " + errnoText();
    return nullptr;
  }
  if (std::string why = unsafeFolder(folder); !why.empty()) {
    error = why;
    return nullptr;
  }

  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + ": there is something else by that name";
      return nullptr;
    }
    // Only a refused connection shows a socket file without a listener. Success means a live one,
    // and any other error leaves the file in place.
    if (const int probe = connectTo(address); probe >= 0) {
      ::close(probe);
      error = path + ": another tarvo of this user listens there";
      return nullptr;
    } else if (errno != ECONNREFUSED) {
      error = path + ": " + errnoText();
      return nullptr;
    }
    ::unlink(path.c_str());  // left by a run that ended without removing it
  }

  // From here on the destructor cleans up after a failed step. path_ stays empty until bind
  // succeeds, so a failed bind never unlinks a file that this channel did not make.
  std::unique_ptr<BroadcastChannel> channel(new BroadcastChannel);
  channel->listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (channel->listener_ < 0) {
    error = "cannot make a socket: " + errnoText();
    return nullptr;
  }
  // The socket's file takes its mode from the umask: nobody but this user.
  const mode_t mask = ::umask(0177);
  const int bound = ::bind(channel->listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int saved = errno;
  ::umask(mask);
  if (bound != 0) {
    error = path + ": " + std::strerror(saved);
    return nullptr;
  }
  channel->path_ = path;
  // Device and inode identify this very file. The destructor compares them, since the path alone
  // could by then name another run's socket.
  if (::lstat(path.c_str(), &st) == 0) {
    channel->device_ = st.st_dev;
    channel->inode_ = st.st_ino;
  }
  if (::listen(channel->listener_, int(kMaxPending)) != 0) {
    error = path + ": " + errnoText();
    return nullptr;
  }
  return channel;
}

BroadcastChannel::~BroadcastChannel() {
  for (const Pending& p : pending_) ::close(p.fd);
  if (!path_.empty()) {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
  }
  if (listener_ >= 0) ::close(listener_);
}

void BroadcastChannel::poll(platform::NetWare& netware) {
  // New connections are taken before any is served, so a sender whose line is already here gets
  // its answer in the same call.
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    if (!sameUser(fd)) {
      reply(fd, "refused: not from this user");
      ::close(fd);
    } else if (pending_.size() >= kMaxPending) {
      reply(fd, "refused: too many senders at once");
      ::close(fd);
    } else {
      pending_.push_back({fd, std::chrono::steady_clock::now(), {}});
    }
  }
  // Pending does not close its own descriptor, so that must happen before the entry is erased.
  std::erase_if(pending_, [&](Pending& p) {
    if (!serve(p, netware)) return false;
    ::close(p.fd);
    return true;
  });
}

bool BroadcastChannel::serve(Pending& p, platform::NetWare& netware) {
  bool ended = false;
  char chunk[1024];
  // Reading stops once a line break is in or more than 4097 bytes are held, so one sender's buffer
  // never grows past 4097 + 1024 bytes.
  while (p.line.find('\n') == std::string::npos && p.line.size() <= kMaxLine + 1) {
    const ssize_t n = ::recv(p.fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      p.line.append(chunk, size_t(n));
    } else if (n == 0) {
      ended = true;
      break;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else {
      return true;  // the sender is gone
    }
  }
  const LineFraming framed = frameLine(p.line, ended);
  if (framed.kind == LineFraming::kMore) {
    // The time runs from accepting the connection, not from the last byte, so a sender that
    // trickles bytes gains nothing.
    if (std::chrono::steady_clock::now() - p.since < kLineTimeout) return false;
    reply(p.fd, "refused: no line within 2 seconds");
    return true;
  }
  if (framed.kind == LineFraming::kRefused) {
    reply(p.fd, "refused: " + framed.reason);
  } else if (netware.queuedBroadcasts() >= kMaxQueued) {
    reply(p.fd, "refused: " + std::to_string(kMaxQueued) + " messages are waiting already");
  } else if (reply(p.fd, "ok")) {
    // A sender that gave up waiting has told its user the message failed.
    netware.queueBroadcast(broadcastText(framed.line));
  }
  return true;
}

LineFraming frameLine(std::string_view received, bool ended) {
  using Max = BroadcastChannel;
  const size_t lineEnd = received.find('\n');
  // One byte beyond the limit is still undecided, because it may be the '\r' of a "\r\n" ending.
  // At 4098 bytes without a line break the line is certainly too long.
  if (lineEnd == std::string_view::npos && !ended && received.size() <= Max::kMaxLine + 1) return {};
  std::string_view line = received.substr(0, lineEnd);
  if (lineEnd != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > Max::kMaxLine)
    return {LineFraming::kRefused, {}, "longer than " + std::to_string(Max::kMaxLine) + " bytes"};
  // Tested before emptiness, so "\nabc" is refused as more than one line.
  if (lineEnd != std::string_view::npos && lineEnd + 1 < received.size())
    return {LineFraming::kRefused, {}, "more than one line"};
  if (line.empty()) return {LineFraming::kRefused, {}, "empty message"};
  // The line points into the received bytes, so it must be used before that buffer changes or
  // goes.
  return {LineFraming::kMessage, line, {}};
}

int sendBroadcast(const std::string& path, const std::string& text, std::ostream& err) {
  sockaddr_un address;
  std::string error;
  if (!addressOf(path, address, error)) {
    err << "tarvo: " << error << '\n';
    return 1;
  }
  const std::string folder = folderOf(path);
  struct stat st {};
  // Only a missing folder means that no shell has run; other failures are left to unsafeFolder,
  // which words them.
  if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
    err << "tarvo: no shell listens for broadcasts (" << path << ")\n";
    return 1;
  }
  if (std::string why = unsafeFolder(folder); !why.empty()) {
    err << "tarvo: not sending through " << why << '\n';
    return 1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A shell that has stopped taking connections makes connecting and
  // sending wait: not for ever.
  const timeval limit{kReplyTimeoutMs / 1000, 0};
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const bool nobody = errno == ENOENT || errno == ECONNREFUSED;
    // An expired send limit makes connect fail with EAGAIN, hence the wording for a shell that is
    // there but not answering.
    const bool busy = errno == EAGAIN || errno == EWOULDBLOCK;
    err << "tarvo: "
        << (nobody ? "no shell listens for broadcasts (" + path + ")"
                   : busy ? "the shell did not answer (" + path + ")" : path + ": " + errnoText())
        << '\n';
    if (fd >= 0) ::close(fd);
    return 1;
  }
  if (!sameUser(fd)) {
    err << "tarvo: " << path << ": the listener is another user's\n";
    ::close(fd);
    return 1;
  }
  // The shell answers as soon as it has the line; a line it refuses before
  // reading all of it cuts the sending short, and the answer still comes.
  const std::string line = text + "\n";
  for (size_t sent = 0; sent < line.size();) {
    const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A failed send is not reported here, as a refusal may already be waiting to be read.
    if (n <= 0) break;
    sent += size_t(n);
  }
  ::shutdown(fd, SHUT_WR);

  std::string answer;
  pollfd p{fd, POLLIN, 0};
  while (answer.find('\n') == std::string::npos && answer.size() < kMaxReply) {
    const int ready = ::poll(&p, 1, kReplyTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // A timeout or error leaves the answer incomplete, which ends in the "did not answer" message
    // below.
    if (ready <= 0) break;
    char chunk[kMaxReply];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(chunk, size_t(n));
  }
  ::close(fd);
  answer = answer.substr(0, answer.find('\n'));
  if (answer == "ok") return 0;
  if (answer.starts_with("refused: ")) {
    // 9 is the length of "refused: ", so only the reason is shown.
    err << "tarvo: the shell refused the message: " << answer.substr(9) << '\n';
    return 1;
  }
  err << "tarvo: the shell did not answer (" << path << ")\n";
  return 1;
}

}  // namespace tarvo::host
