#include "launcher/emulator.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "launcher/clock.h"
#include "launcher/plaintext.h"
#include "launcher/screen.h"

namespace tarvo::launcher {

namespace {

// Messages to the child: a kind, the payload's length (4 bytes, least
// significant first), the payload.
constexpr char kOutput = 'o', kSize = 's', kPicture = 'p';
constexpr size_t kHeader = 5;
constexpr size_t kPictureBytes = size_t(kPictureColumns) * kPictureRows;

// An emulator that takes nothing for this long is hung (long enough for a
// loaded machine to give it a turn); one that is this far behind cannot
// keep up.
constexpr long long kStallMs = 3000;
constexpr size_t kMaxWaiting = 16 << 20;
// The longest wait for the picture at the end, however slowly it comes.
constexpr long long kMaxAnswerMs = 5000;
// Enough output for 25 rows of text, with its colours.
constexpr size_t kTailBytes = 64 << 10;

bool writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= size_t(n);
  }
  return true;
}

uint32_t lengthAt(const std::string& buffer, size_t at) {
  uint32_t length = 0;
  for (int i = 4; i >= 1; --i) length = length << 8 | static_cast<unsigned char>(buffer[at + size_t(i)]);
  return length;
}

// The child: nothing but the screen, on its socket, deaf to the signals
// meant for the relay and its command; the relay ends it.
[[noreturn]] void serve(int socket, pid_t parent, int rows, int columns) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  for (int s = 1; s < NSIG; ++s) {
    const bool fault = s == SIGSEGV || s == SIGBUS || s == SIGILL || s == SIGFPE || s == SIGABRT ||
                       s == SIGTRAP || s == SIGSYS;
    if (!fault && s != SIGKILL && s != SIGSTOP && s != SIGCHLD && s != SIGCONT) signal(s, SIG_IGN);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A crash leaves no core file in the user's folder.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // Standard input and output stay the relay's alone; the socket becomes
  // descriptor 3 and every other one is closed.
  socket = fcntl(socket, F_DUPFD, 10);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  dup2(socket, 3);
  close_range(4, ~0U, 0);
  socket = 3;

  Screen screen(rows, columns);
  std::string buffer;
  char chunk[64 << 10];
  for (;;) {
    const ssize_t n = read(socket, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(0);
    buffer.append(chunk, size_t(n));
    size_t at = 0;
    while (buffer.size() - at >= kHeader) {
      const uint32_t length = lengthAt(buffer, at);
      if (buffer.size() - at - kHeader < length) break;
      const char* payload = buffer.data() + at + kHeader;
      switch (buffer[at]) {
        case kOutput: screen.feed(payload, length); break;
        case kSize:
          if (length == 4) {
            const auto u16 = [payload](int i) {
              return int(static_cast<unsigned char>(payload[i])) | int(static_cast<unsigned char>(payload[i + 1])) << 8;
            };
            screen.resize(u16(0), u16(2));
          }
          break;
        case kPicture: {
          const std::string picture = screen.picture();
          _exit(writeAll(socket, picture.data(), picture.size()) ? 0 : 1);
        }
      }
      at += kHeader + length;
    }
    buffer.erase(0, at);
  }
}

}  // namespace

Emulator::~Emulator() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (socket_ >= 0) close(socket_);
}

void Emulator::start(int rows, int columns) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    giveUp("it had no socket");
    return;
  }
  const pid_t parent = getpid();
  child_ = fork();
  if (child_ == 0) {
    close(ends[0]);
    serve(ends[1], parent, rows, columns);
  }
  close(ends[1]);
  socket_ = ends[0];
  if (child_ < 0) {
    giveUp("it could not be started");
    return;
  }
  // Room for a burst of output while the child catches up.
  const int room = 4 << 20;
  setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  lastTaken_ = nowMs();
}

void Emulator::feed(const char* bytes, size_t length) {
  tail_.append(bytes, length);
  if (tail_.size() > 2 * kTailBytes) {
    tail_.erase(0, tail_.size() - kTailBytes);
    tailCut_ = true;
  }
  send(kOutput, bytes, length);
}

void Emulator::resize(int rows, int columns) {
  const auto r = uint16_t(std::clamp(rows, 0, 0xFFFF)), c = uint16_t(std::clamp(columns, 0, 0xFFFF));
  const char size[4] = {char(r & 0xFF), char(r >> 8), char(c & 0xFF), char(c >> 8)};
  send(kSize, size, sizeof size);
}

void Emulator::send(char kind, const char* payload, size_t length) {
  if (lost_) return;
  char header[kHeader] = {kind};
  for (int i = 1; i <= 4; ++i) header[i] = char(length >> (8 * (i - 1)) & 0xFF);
  if (waiting_.empty()) lastTaken_ = nowMs();
  waiting_.append(header, kHeader);
  waiting_.append(payload, length);
  if (waiting_.size() > kMaxWaiting) giveUp("it could not keep up with the output");
  else flush(nowMs());
}

int Emulator::waitingFd() const { return !lost_ && !waiting_.empty() ? socket_ : -1; }

void Emulator::flush(long long now) {
  while (!lost_ && !waiting_.empty()) {
    const ssize_t n = ::send(socket_, waiting_.data(), waiting_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      waiting_.erase(0, size_t(n));
      lastTaken_ = now;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (now - lastTaken_ > kStallMs) giveUp("it stopped taking output");
      return;
    } else {
      giveUp("it ended");
    }
  }
}

void Emulator::giveUp(const char* why) {
  if (lost_) return;
  lost_ = why;
  waiting_.clear();
  if (child_ > 0) kill(child_, SIGKILL);
}

// Asks for the picture and waits for it while the child makes headway.
bool Emulator::answer(std::string& picture) {
  send(kPicture, nullptr, 0);
  const long long asked = nowMs();
  long long headway = asked;
  int unread = -1;
  while (!lost_ && picture.size() < kPictureBytes) {
    const long long now = nowMs();
    // Output still on its way to the child counts as headway while it shrinks.
    int queued = 0;
    if (ioctl(socket_, SIOCOUTQ, &queued) == 0 && queued != unread) {
      unread = queued;
      headway = now;
    }
    if (now - headway > kStallMs) giveUp("it did not answer");
    else if (now - asked > kMaxAnswerMs) giveUp("it was too slow");
    if (lost_) break;
    pollfd p{socket_, short(POLLIN | (waiting_.empty() ? 0 : POLLOUT)), 0};
    if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
    if (p.revents & POLLOUT) flush(nowMs());
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[kPictureBytes];
      const ssize_t n = read(socket_, buffer, kPictureBytes - picture.size());
      if (n > 0) {
        picture.append(buffer, size_t(n));
        headway = nowMs();
      } else if (n == 0 || errno != EINTR) {
        giveUp("it ended");
      }
    }
  }
  return !lost_ && picture.size() == kPictureBytes;
}

std::string Emulator::picture() {
  std::string picture;
  const bool answered = child_ > 0 && answer(picture);
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  if (answered) return picture;
  if (lost_)
    fprintf(stderr, "tarvo-run: the emulated screen was given up (%s); the plain text of the output is kept\n",
            lost_);
  std::string_view text = tail_;
  // A cut tail starts in the middle of something: from its first new line.
  if (tailCut_) {
    const size_t line = text.find('\n');
    text.remove_prefix(line == std::string_view::npos ? 0 : line + 1);
  }
  return plainTextPicture(text);
}

}  // namespace tarvo::launcher
