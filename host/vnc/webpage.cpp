/*
 * Serves files over HTTP from a single thread and gives WebSocket connections away. open()
 * listens, then starts the thread; serve() polls the stop eventfd, the listening socket and the
 * connections whose request is not yet whole, and peeks at a request until its blank line has
 * come. A WebSocket upgrade goes to the callback; another request is answered and its connection
 * closed. The destructor wakes and joins the thread before it closes the descriptors that serve()
 * polls.
 */
#include "host/vnc/webpage.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarvo::host {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMostHeader = 8192;
constexpr auto kHeaderTime = std::chrono::seconds(5);
constexpr int kMostWaiting = 32;  // connections whose request has not come whole

// Peeked bytes stay in the socket and poll() would report them again at once; this pause keeps the
// thread from spinning on half a request.
constexpr auto kPartLookAgain = std::chrono::milliseconds(20);

struct Waiting {
  int fd;
  Clock::time_point deadline;
  Clock::time_point lookAt{};  // not before: a request half come stays readable
};

// Returns a socket the caller must close, or -1 with the system's reason in `error`.
int listenOn(const std::string& address, int port, std::string& error) {
  const bool v6 = address.find(':') != std::string::npos;
  const int s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    error = std::strerror(errno);
    return -1;
  }
  // Lets a restarted program bind while connections of its last run are still in TIME_WAIT.
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage a{};
  socklen_t length;
  if (v6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(uint16_t(port));
    ::inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr);
    length = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, address.c_str(), &a4->sin_addr);
    length = sizeof *a4;
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(s, 16) != 0) {
    error = std::strerror(errno);
    ::close(s);
    return -1;
  }
  return s;
}

std::string lowered(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// send() may take only a part, so the rest follows from there. Gives up at the first error or
// timeout without telling the caller; MSG_NOSIGNAL makes a closed peer such an error instead of a
// SIGPIPE.
void sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

// Content-Length is the body's size even when the body is held back, as a HEAD reply needs. The
// caller closes the socket afterwards.
void answer(int fd, const std::string& status, const std::string& type, const std::string& body,
            bool withBody) {
  std::ostringstream head;
  head << "HTTP/1.1 " << status << "\r\nContent-Type: " << type << "\r\nContent-Length: " << body.size()
       << "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
  sendAll(fd, head.str());
  if (withBody) sendAll(fd, body);
}

}  // namespace

std::unique_ptr<WebPage> WebPage::open(const std::string& address, int port, const std::string& dir,
                                       WebSocketTaker webSocket, std::string& error) {
  std::unique_ptr<WebPage> page(new WebPage);
  page->dir_ = dir;
  page->webSocket_ = std::move(webSocket);
  std::string why;
  page->listen_ = listenOn(address, port, why);
  if (page->listen_ < 0) {
    error = "--vnc-web cannot listen on " + address + " port " + std::to_string(port) + ": " + why;
    return nullptr;
  }
  // Made before the thread starts, because serve() polls it from its first round.
  page->stop_ = ::eventfd(0, EFD_CLOEXEC);
  page->thread_ = std::thread([raw = page.get()] { raw->serve(); });
  return page;
}

WebPage::~WebPage() {
  // When open() could not listen there is no thread to join.
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (listen_ >= 0) ::close(listen_);
  if (stop_ >= 0) ::close(stop_);
}

// Decodes first and checks afterwards, so "/a/%2e%2e/b" is refused like "/a/../b". With dir
// "/srv", "/app/ui.js?v=2" gives "/srv/app/ui.js".
std::string WebPage::fileFor(const std::string& dir, const std::string& target) {
  std::string path = target.substr(0, target.find_first_of("?#"));
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    if (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(path[i + 2])))
      return {};
    decoded += char(std::stoi(path.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  // A NUL would end the name early in stat(), which would then see another path than the one
  // checked here.
  if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos) return {};
  if (decoded == "/") decoded = "/vnc.html";
  // Only names below the folder: no segment may lead out of it.
  std::istringstream segments(decoded.substr(1));
  for (std::string segment; std::getline(segments, segment, '/');)
    if (segment == ".." || segment == "." || (!segment.empty() && segment[0] == '.')) return {};
  return dir + decoded;
}

// The case of letters counts: "a.PNG" falls through to the general type.
const char* WebPage::contentType(const std::string& file) {
  static constexpr std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css"},                  {".json", "application/json"},
      {".svg", "image/svg+xml"},             {".png", "image/png"},
      {".ico", "image/x-icon"},              {".oga", "audio/ogg"},
      {".ogg", "audio/ogg"},                 {".mp3", "audio/mpeg"},
      {".woff", "font/woff"},                {".woff2", "font/woff2"},
  };
  for (const auto& [ending, type] : kTypes)
    if (file.ends_with(ending)) return type;
  return "application/octet-stream";
}

void WebPage::serve() {
  std::vector<Waiting> waiting;
  for (;;) {
    std::vector<pollfd> p{{stop_, POLLIN, 0}, {listen_, POLLIN, 0}};
    const auto now = Clock::now();
    // poll() passes over a negative descriptor, so a resting connection keeps its slot and p[i +
    // 2] still belongs to waiting[i].
    for (const auto& w : waiting) p.push_back({w.lookAt <= now ? w.fd : -1, POLLIN, 0});
    int timeout = -1;  // no request under way: sleep until one comes
    for (const auto& w : waiting) {
      const auto next = w.lookAt > now ? std::min(w.lookAt, w.deadline) : w.deadline;
      // The cast drops the fraction, so 1 is added: 19.6 ms becomes 20, not 19, and poll() does
      // not wake just before the time.
      const int left = std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (::poll(p.data(), p.size(), timeout) < 0 && errno != EINTR) return;
    if (p[0].revents) {
      // `waiting` is local to this thread, so its sockets must be closed here.
      for (const auto& w : waiting) ::close(w.fd);
      return;
    }
    std::vector<Waiting> still;
    for (size_t i = 0; i + 2 < p.size(); ++i) {
      Waiting w = waiting[i];
      const short events = p[i + 2].revents;
      if (!events) {
        if (Clock::now() < w.deadline) still.push_back(w);
        else ::close(w.fd);
        continue;
      }
      // Look at the request without taking it: a WebSocket's goes on unread.
      char buf[kMostHeader];
      const ssize_t n = ::recv(w.fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
      // Readiness is only a hint; with nothing to read after all, the connection waits on.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        still.push_back(w);
        continue;
      }
      if (n <= 0) {
        ::close(w.fd);
        continue;
      }
      const std::string request(buf, size_t(n));
      const size_t end = request.find("\r\n\r\n");
      if (end == std::string::npos) {
        // Once the buffer is full, another peek could show no more, so the request is refused; a
        // passed deadline ends the same way.
        if (size_t(n) < kMostHeader && Clock::now() < w.deadline) {
          w.lookAt = Clock::now() + kPartLookAgain;
          still.push_back(w);
        } else {
          answer(w.fd, "431 Request Header Fields Too Large", "text/plain", "", false);
          ::close(w.fd);
        }
        continue;
      }
      const std::string head = lowered(request.substr(0, end));
      // The leading line break ties the match to the start of a header line, and the lowered copy
      // takes any case.
      if (head.find("\r\nupgrade: websocket") != std::string::npos) {
        // From here the callback has the socket: it is neither closed nor kept in `still`.
        webSocket_(w.fd);
        continue;
      }
      // Take the request off the socket, then answer it.
      [[maybe_unused]] ssize_t taken = ::recv(w.fd, buf, end + 4, MSG_DONTWAIT);
      // The request was read first because closing a socket with unread bytes can send a reset,
      // which may cost the browser its answer.
      std::istringstream line(request.substr(0, request.find("\r\n")));
      std::string method, target;
      line >> method >> target;
      const bool head_only = method == "HEAD";
      if (method != "GET" && !head_only) {
        answer(w.fd, "405 Method Not Allowed", "text/plain", "GET only\n", true);
      } else {
        const std::string file = fileFor(dir_, target);
        struct stat st;
        std::ifstream in;
        if (!file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in.open(file, std::ios::binary);
        if (!in.is_open() || !in) {
          answer(w.fd, "404 Not Found", "text/plain", "not found\n", !head_only);
        } else {
          std::ostringstream body;
          // An empty file only sets the failbit of `body`; the answer is then a 200 of length 0.
          body << in.rdbuf();
          answer(w.fd, "200 OK", contentType(file), body.str(), !head_only);
        }
      }
      ::close(w.fd);
    }
    // Counts `still`, so places freed in this round can be taken at once.
    if ((p[1].revents & POLLIN) && int(still.size()) < kMostWaiting) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        // Answers are written in this same thread, so a send that gets nowhere for 5 seconds fails
        // instead of blocking the loop.
        const timeval sendTime{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTime, sizeof sendTime);
        // The deadline runs from the accept and later bytes do not extend it; the empty lookAt
        // lies in the past, so the next round polls the socket.
        still.push_back({fd, Clock::now() + kHeaderTime, {}});
      }
    }
    waiting = std::move(still);
  }
}

}  // namespace tarvo::host
