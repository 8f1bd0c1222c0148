/*
 * Runs a LibVNCServer screen as the machine's display, input and bell. The server's threads call
 * VncCallbacks, which put events and messages in queues under mutex_ and wake an eventfd; pump
 * takes them out on its caller's thread and drives the input from there. The other way, show
 * copies changed pixels into pixels_, the server's frame buffer, and marks their rectangles. Bells
 * go out on a thread of their own. The destructor must end the web page, the bell thread and the
 * viewers before it frees the screen they use.
 */
#include "host/vnc/vncparts.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <rfb/keysym.h>
#include <rfb/rfb.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <ostream>
#include <utility>

#include "host/vnc/keysyms.h"
#include "host/vnc/webpage.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace tarvo::host {

namespace {

constexpr int kWidth = platform::Frame::kWidth;
constexpr int kHeight = platform::Frame::kHeight;
constexpr auto kStallCheckInterval = std::chrono::milliseconds(250);
constexpr auto kViewersEndWithin = std::chrono::seconds(2);

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction gOldStopActions[std::size(kStopSignals)];
// At file scope because a signal handler is given no object to work on.
volatile sig_atomic_t gStopSignalled = 0;
int gStopWakeFd = -1;

// Sets the flag and writes the eventfd, which ends a wait; the exit itself is asked for in pump.
// errno is put back because the signal may land between a failed call and the code that reads its
// errno.
void onStopSignal(int) {
  const int saved = errno;
  gStopSignalled = 1;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(gStopWakeFd, &one, sizeof one);
  errno = saved;
}

bool isIpv6(const std::string& address) { return address.find(':') != std::string::npos; }

// True when `address`:`port` can be listened on now.
bool portFree(const std::string& address, int port);

// True when the server can listen on `address`:`port`, and for an IPv6
// address on 127.0.0.1 at the same port too.
bool canListen(const std::string& address, int port) {
  return portFree(address, port) && (!isIpv6(address) || portFree("127.0.0.1", port));
}

// Tries a real bind and closes the socket again, so the answer holds for that moment only; open
// looks once more whether the server listens. An address that does not parse gives false too.
bool portFree(const std::string& address, int port) {
  const bool v6 = isIpv6(address);
  const int s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bool ok = false;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(uint16_t(port));
    ok = ::inet_pton(AF_INET6, address.c_str(), &a.sin6_addr) == 1 &&
         ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ok = ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) == 1 &&
         ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ::close(s);
  return ok;
}

// RFB numbers the buttons left, middle, right; the PC left, right, middle.
uint16_t pcButtons(int rfbMask) {
  // The right button, 4, becomes 2, and the middle one, 2, becomes 4. Higher bits, such as the
  // wheel's, are dropped.
  return uint16_t((rfbMask & 1) | (rfbMask & 4 ? 2 : 0) | (rfbMask & 2 ? 4 : 0));
}

// The right Alt does not count: as AltGr it helps to type characters such as @ on a German layout,
// and counting it would send those as US keys.
bool isModifier(uint32_t keysym) {
  return keysym == XK_Control_L || keysym == XK_Control_R || keysym == XK_Alt_L ||
         keysym == XK_Meta_L;
}

void quietLog(const char*, ...) {}

}  // namespace

// The server's C hooks. They run on its threads, find their VncParts through screenData and leave
// all work on the machine to pump.
struct VncCallbacks {
  static VncParts& of(rfbClientPtr cl) { return *static_cast<VncParts*>(cl->screen->screenData); }

  static rfbNewClientAction newViewer(rfbClientPtr cl) {
    VncParts& p = of(cl);
    ++p.live_;
    cl->viewOnly = p.viewOnly_ ? TRUE : FALSE;
    cl->clientGoneHook = viewerGone;
    cl->clientFramebufferUpdateRequestHook = lossless;
    p.say(std::string("viewer ") + (cl->host ? cl->host : "?") + " connected" +
          (p.viewOnly_ ? " (view only)" : ""));
    return RFB_CLIENT_ACCEPT;
  }

  // Sixteen colours compress well without loss; JPEG would blur the text.
  static void lossless(rfbClientPtr cl, rfbFramebufferUpdateRequestMsg*) {
    // Set again at each update request, since a viewer may ask for another quality at any time.
    cl->tightQualityLevel = -1;
    cl->turboQualityLevel = -1;
  }

  static void viewerGone(rfbClientPtr cl) {
    VncParts& p = of(cl);
    // The message first: a pump that sees the keys let go has written it.
    p.say(std::string("viewer ") + (cl->host ? cl->host : "?") + " left");
    p.post({VncParts::Event::Kind::ViewerGone});
    // Last, because the destructor takes live_ at zero as the sign that no hook still uses this
    // object.
    --p.live_;
  }

  static void key(rfbBool down, rfbKeySym keysym, rfbClientPtr cl) {
    VncParts::Event e{VncParts::Event::Kind::Key};
    e.keysym = uint32_t(keysym);
    e.down = down;
    of(cl).post(e);
  }

  static void pointer(int mask, int x, int y, rfbClientPtr cl) {
    VncParts::Event e{VncParts::Event::Kind::Pointer};
    // Keeps the position on the frame, whatever the viewer sends: x = -5 becomes 0.
    e.x = std::clamp(x, 0, kWidth - 1);
    e.y = std::clamp(y, 0, kHeight - 1);
    e.buttons = pcButtons(mask);
    of(cl).post(e);
  }
};

// Each early return after the object is made leaves the clean-up to the destructor, which is why
// that tests what exists. The screen must be filled in completely before rfbInitServer and the
// event loop.
std::unique_ptr<VncParts> VncParts::open(const VncOptions& options, std::string& error) {
  int port = options.port;
  if (port != 0) {
    if (!canListen(options.address, port)) {
      error = "cannot listen on " + options.address + " port " + std::to_string(port) + ": " +
              std::strerror(errno);
      return nullptr;
    }
  } else {
    // The last port goes first, so that viewers find the server where it was; one outside the
    // range is ignored. The loop below searches only while `port` is still 0.
    if (options.lastPort >= kFirstPort && options.lastPort <= kLastPort &&
        canListen(options.address, options.lastPort))
      port = options.lastPort;
    for (int p = kFirstPort; p <= kLastPort && port == 0; ++p)
      if (canListen(options.address, p)) port = p;
    if (port == 0) {
      error = "no free VNC port from " + std::to_string(kFirstPort) + " to " +
              std::to_string(kLastPort) + " on " + options.address;
      return nullptr;
    }
  }
  std::unique_ptr<VncParts> p(new VncParts);
  p->port_ = port;
  p->viewOnly_ = options.viewOnly;
  p->viewerTimeout_ = std::chrono::milliseconds(options.viewerTimeoutMs);
  p->options_ = options;  // the server keeps pointers to its strings
  p->pixels_.assign(size_t(kWidth) * kHeight, 0);
  p->wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (p->wakeFd_ < 0) {
    error = std::string("cannot start the VNC server: ") + std::strerror(errno);
    return nullptr;
  }

  rfbLog = quietLog;
  rfbErr = quietLog;
  int argc = 0;
  // 8 bits a sample, 3 samples and 4 bytes a pixel, so that one pixel is one uint32_t of pixels_.
  rfbScreenInfoPtr s = rfbGetScreen(&argc, nullptr, kWidth, kHeight, 8, 3, 4);
  if (!s) {
    error = "cannot start the VNC server";
    return nullptr;
  }
  p->screen_ = s;
  // Needed before the first viewer comes: the callbacks get their VncParts from it.
  s->screenData = p.get();
  s->desktopName = "Tarvo";
  s->frameBuffer = reinterpret_cast<char*>(p->pixels_.data());
  // The frame's pixels are 0x00RRGGBB words.
  s->serverFormat.redShift = 16;
  s->serverFormat.greenShift = 8;
  s->serverFormat.blueShift = 0;
  s->alwaysShared = TRUE;
  s->cursor = nullptr;  // the shell draws its own pointer
  s->deferUpdateTime = 0;
  // Its own write timeout comes after the check for stalled viewers.
  s->maxClientWait = 2 * options.viewerTimeoutMs;
  s->newClientHook = VncCallbacks::newViewer;
  s->kbdAddEvent = VncCallbacks::key;
  s->ptrAddEvent = VncCallbacks::pointer;
  s->autoPort = FALSE;
  if (isIpv6(options.address)) {
    // The server always listens on IPv4 too: there, on loopback only.
    s->port = port;
    s->listenInterface = htonl(INADDR_LOOPBACK);
    s->ipv6port = port;
    s->listen6Interface = p->options_.address.data();
  } else {
    s->port = port;
    s->ipv6port = -1;
    ::inet_pton(AF_INET, options.address.c_str(), &s->listenInterface);
  }
  if (!options.password.empty()) {
    // rfbCheckPasswordByList walks the list until the null pointer, which must therefore stay at
    // its end.
    p->passwords_ = {p->options_.password.data(), nullptr};
    s->authPasswdData = p->passwords_.data();
    s->passwordCheck = rfbCheckPasswordByList;
  }
  if (!options.certFile.empty()) {
    s->sslcertfile = p->options_.certFile.data();
    s->sslkeyfile = p->options_.keyFile.data();
  }
  rfbInitServer(s);
  // rfbInitServer returns nothing, so success is read from the socket of the address asked for.
  const bool listening = isIpv6(options.address) ? s->listen6Sock != RFB_INVALID_SOCKET
                                                 : s->listenSock != RFB_INVALID_SOCKET;
  if (!listening) {
    error = "cannot listen on " + options.address + " port " + std::to_string(port);
    return nullptr;
  }
  // TRUE runs the loop in the background: from here on the callbacks may come at any moment, on
  // other threads.
  rfbRunEventLoop(s, -1, TRUE);
  if (options.webPort) {
    p->webPage_ = WebPage::open(options.address, options.webPort, options.webDir,
                                [s](int fd) {
                                  // As the server's own listener starts a viewer.
                                  if (rfbClientPtr cl = rfbNewClient(s, fd); cl && !cl->onHold)
                                    rfbStartOnHoldClient(cl);
                                },
                                error);
    if (!p->webPage_) return nullptr;
  }
  // Started last, as ringBells uses screen_. The raw pointer holds because the destructor joins
  // the thread.
  p->bellThread_ = std::thread([raw = p.get()] { raw->ringBells(); });
  return p;
}

VncParts::~VncParts() {
  // Goes first, as its callback hands new sockets to the screen that is freed below.
  webPage_.reset();
  if (bellThread_.joinable()) {
    {
      // Without the lock, stopping_ could be set between the thread's test and its sleep; the
      // notify would be lost and the join would hang.
      std::lock_guard lock(bellMutex_);
      stopping_ = true;
    }
    bellWake_.notify_one();
    bellThread_.join();
  }
  if (screen_) {
    // Each viewer's own threads end it once its socket is shut; the server
    // is stopped when they have, as stopping it under them races with them.
    rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
    while (rfbClientPtr cl = rfbClientIteratorNext(i))
      if (const rfbSocket sock = cl->sock; sock != RFB_INVALID_SOCKET) ::shutdown(sock, SHUT_RDWR);
    rfbReleaseClientIterator(i);
    // viewerGone counts live_ down. The wait has a limit, so a viewer that does not end cannot
    // hold up the exit for good.
    const auto end = std::chrono::steady_clock::now() + kViewersEndWithin;
    while (live_ > 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    rfbShutdownServer(screen_, TRUE);
    rfbScreenCleanup(screen_);
  }
  // The old handlers return before wakeFd_ is closed, as onStopSignal writes to that descriptor.
  if (stopsOnSignals_)
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &gOldStopActions[i], nullptr);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void VncParts::stopOnSignals() {
  if (stopsOnSignals_) return;
  stopsOnSignals_ = true;
  // Set before the handlers are installed, since a signal may come right after the first
  // sigaction.
  gStopWakeFd = wakeFd_;
  struct sigaction a {};
  a.sa_handler = onStopSignal;
  sigemptyset(&a.sa_mask);
  for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &a, &gOldStopActions[i]);
}

// Sending a bell writes to the viewers' sockets and may block, so it has its own thread and lets
// go of the lock meanwhile; tone then does not wait for a slow viewer.
void VncParts::ringBells() {
  std::unique_lock lock(bellMutex_);
  for (;;) {
    bellWake_.wait(lock, [this] { return bellsDue_ > 0 || stopping_; });
    if (stopping_) return;
    --bellsDue_;
    lock.unlock();
    rfbSendBell(screen_);
    lock.lock();
  }
}

int VncParts::viewers() const {
  int n = 0;
  rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
  while (rfbClientIteratorNext(i)) ++n;
  rfbReleaseClientIterator(i);
  return n;
}

void VncParts::wake() {
  const uint64_t one = 1;
  // An eventfd adds up its writes: many wakes before a pump leave one readable descriptor. A write
  // that fails because the count is full changes nothing, as the descriptor is readable already.
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Queues first and wakes after: the other way round, pump could use up the wake, find the queue
// empty and leave the event lying until the next one.
void VncParts::post(const Event& e) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(e);
  }
  wake();
}

void VncParts::say(std::string message) {
  {
    std::lock_guard lock(mutex_);
    said_.push_back(std::move(message));
  }
  wake();
}

std::vector<std::string> VncParts::takeMessages() {
  std::lock_guard lock(mutex_);
  return std::exchange(said_, {});
}

bool VncParts::eventsUnseen() const {
  std::lock_guard lock(mutex_);
  return !queue_.empty() || !said_.empty();
}

bool VncParts::waitForEvent(int ms) { return waitQuietly(ms, -1); }

// Does not use up the wake: the descriptor stays readable until pump reads it. An `fd` below 0 is
// left out, and a poll that a signal interrupts counts as nothing seen.
bool VncParts::waitQuietly(int ms, int fd) {
  pollfd p[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
  return ::poll(p, fd >= 0 ? 2 : 1, ms) > 0;
}

bool VncParts::pump(platform::Machine& machine, ButtonHold& to) {
  uint64_t count;
  // Emptied before the queues are looked at, so that an event posted from now on wakes the next
  // wait.
  while (::read(wakeFd_, &count, sizeof count) > 0) {
  }
  // The flag is not cleared, so later pumps ask again.
  if (stopsOnSignals_ && gStopSignalled) machine.requestExit(1);
  // A drop is said in the same pump that makes it.
  dropStalledViewers();
  if (messages_)
    for (const auto& m : takeMessages()) *messages_ << "tarvo: vnc: " << m << '\n';
  bool handled = false;
  for (;;) {
    Event e;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      // Copied, not taken out: an event that has to wait stays at the front and keeps its order.
      // Only pump removes events, so the front is still this one at pop_front, though the lock is
      // open while `to` is called.
      e = queue_.front();
    }
    if (e.kind == Event::Kind::Pointer) {
      // Buttons down before and up now: from 3 to 1 gives 2.
      const uint16_t released = buttons_ & uint16_t(~e.buttons);
      bool held = false;
      for (uint16_t bit = 1; bit <= 4; bit <<= 1)
        if ((released & bit) && to.holdsRelease(bit)) held = true;
      if (held) break;  // this and what follows wait for the press to have lasted
      if (e.x != pointerX_ || e.y != pointerY_) {
        // A negative position means none is known yet, so the first event moves by 0; after that,
        // from 100 to 103 gives 3.
        const int dx = pointerX_ < 0 ? 0 : e.x - pointerX_;
        const int dy = pointerY_ < 0 ? 0 : e.y - pointerY_;
        pointerX_ = e.x;
        pointerY_ = e.y;
        to.follow(e.x, e.y, dx, dy);
      }
      // Comes after the movement, so that a click lands where the pointer is now.
      if (e.buttons != buttons_) {
        buttons_ = e.buttons;
        to.buttons(buttons_);
      }
    } else if (e.kind == Event::Kind::Key) {
      key(e, to);
    } else {
      releaseAll(to);
    }
    {
      std::lock_guard lock(mutex_);
      queue_.pop_front();
    }
    handled = true;
  }
  return handled;
}

void VncParts::key(const Event& e, HostInput& to) {
  // The list keeps each modifier once, however often it repeats. It only decides how text is sent:
  // the modifier itself still goes on as a key below.
  if (isModifier(e.keysym)) {
    auto it = std::find(modifiers_.begin(), modifiers_.end(), e.keysym);
    if (e.down && it == modifiers_.end()) modifiers_.push_back(e.keysym);
    if (!e.down && it != modifiers_.end()) modifiers_.erase(it);
  }
  auto press = [&](platform::ScanKey k) {
    if (e.down) {
      // A held key may send more downs: each goes on to the PC, but the key is listed once, so one
      // up clears it.
      if (std::find(keysDown_.begin(), keysDown_.end(), k) == keysDown_.end()) keysDown_.push_back(k);
      to.keyDown(k);
    } else if (auto it = std::find(keysDown_.begin(), keysDown_.end(), k); it != keysDown_.end()) {
      // An up goes out only for a key that is listed, which drops releases whose press was not
      // sent as a key.
      keysDown_.erase(it);
      to.keyUp(k);
    }
  };
  if (auto k = scanKeyForKeysym(e.keysym)) {
    press(*k);
    return;
  }
  // A key that types a character reaches the PC as that character; with Ctrl
  // or the left Alt it is a key. The release of a typed character is not sent.
  if (!modifiers_.empty() || !e.down) {
    // Releases come here even without a modifier: after Ctrl down, C down, Ctrl up, the C still
    // has to be let go. The release of a typed character also ends here, and press drops it as not
    // listed.
    if (auto k = keyForTextKeysym(e.keysym)) press(*k);
    return;
  }
  if (auto c = characterForKeysym(e.keysym)) to.typeCharacter(*c);
}

// Keys and buttons are kept for all viewers together, so when one leaves, those another still
// holds are let go too.
void VncParts::releaseAll(HostInput& to) {
  for (const auto& k : keysDown_) to.keyUp(k);
  keysDown_.clear();
  modifiers_.clear();
  if (buttons_) {
    buttons_ = 0;
    to.buttons(0);
  }
}

void VncParts::dropStalledViewers() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastStallCheck_ < kStallCheckInterval) return;
  lastStallCheck_ = now;
  std::map<rfbClientPtr, Stall> seen;
  rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
  while (rfbClientPtr cl = rfbClientIteratorNext(i)) {
    const rfbSocket sock = cl->sock;
    int queued = 0;
    // SIOCOUTQ tells how many sent bytes the viewer's side has not yet acknowledged.
    if (sock == RFB_INVALID_SOCKET || ::ioctl(sock, SIOCOUTQ, &queued) != 0) continue;
    Stall st{queued, now};
    // With 5000 bytes queued at the last look, 5000 or 6000 now keeps the old start time, while
    // 4000 starts the clock anew.
    if (auto it = stalls_.find(cl); it != stalls_.end() && queued > 0 && queued >= it->second.queued)
      st.since = it->second.since;  // nothing of it was taken since the last look
    if (queued > 0 && now - st.since >= viewerTimeout_) {
      say(std::string("viewer ") + (cl->host ? cl->host : "?") +
          " dropped: it has taken nothing for " + std::to_string(viewerTimeout_.count()) + " ms");
      // The server's threads notice the closed socket and end the viewer.
      ::shutdown(sock, SHUT_RDWR);
      // Left out of `seen`, so that the next look does not report the same drop again at once.
      continue;
    }
    seen.emplace(cl, st);
  }
  rfbReleaseClientIterator(i);
  // Built anew at each look, so viewers that have gone fall out of the map.
  stalls_ = std::move(seen);
}

void VncParts::mark(int x, int y, int w, int h) {
  // The library takes the right and bottom edges as exclusive, hence x + w and y + h.
  rfbMarkRectAsModified(screen_, x, y, x + w, y + h);
}

// Sends only what differs from pixels_ and returns the number of rectangles marked. `open` holds
// the runs that reach down to the line above, `next` those of the current line.
int VncParts::show(const platform::Frame& frame, const platform::FrameChanges& changes) {
  if (!changes.any) return 0;
  // Runs of changed 8-pixel groups on each line; a run that stands on the
  // line above too, at the same place, grows that one's rectangle.
  struct Run {
    int left, right, top;
  };
  std::vector<Run> open, next;
  int sent = 0;
  auto close = [&](const Run& r, int bottom) {
    mark(r.left, r.top, r.right - r.left, bottom - r.top);
    ++sent;
  };
  for (int y = 0; y < kHeight; ++y) {
    next.clear();
    if (changes.changed(y)) {
      const size_t row = size_t(y);
      const int lineLeft = changes.left[row], lineRight = changes.right[row];
      auto group = [&](int g) {
        // One bit for each group, 64 to a word: group 70 is bit 6 of `high`.
        return g < 64 ? (changes.low[row] >> g) & 1 : (changes.high[row] >> (g - 64)) & 1;
      };
      for (int g = 0; g < kWidth / 8;) {
        if (!group(g)) {
          ++g;
          continue;
        }
        int end = g;
        while (end < kWidth / 8 && group(end)) ++end;
        // Cut to the line's own limits: group 2 covers pixels 16 to 23, but with lineLeft 19 the
        // run starts at 19.
        const int left = std::max(g * 8, lineLeft), right = std::min(end * 8, lineRight);
        g = end;
        if (left >= right) continue;
        const uint32_t* from = frame.rgb.data() + size_t(y) * kWidth + left;
        uint32_t* to = pixels_.data() + size_t(y) * kWidth + left;
        const size_t bytes = size_t(right - left) * sizeof(uint32_t);
        // A group flagged as changed may still hold the pixels the viewers have; such a run is not
        // sent.
        if (std::memcmp(from, to, bytes) == 0) continue;
        std::memcpy(to, from, bytes);
        next.push_back({left, right, y});
      }
    }
    // Runs that go on keep their top; the others are done.
    for (auto& r : next) {
      auto it = std::find_if(open.begin(), open.end(),
                             [&](const Run& o) { return o.left == r.left && o.right == r.right; });
      if (it != open.end()) {
        r.top = it->top;
        open.erase(it);
      }
    }
    // What is left in `open` did not go on, so it ends above this line. An unchanged line has no
    // runs and closes them all.
    for (const auto& r : open) close(r, y);
    open.swap(next);
  }
  // Runs that reach the last line have no line below to close them.
  for (const auto& r : open) close(r, kHeight);
  return sent;
}

void VncParts::showWhole(const platform::Frame& frame) {
  // Copies without comparing, so the viewers get the whole frame again even where nothing differs.
  std::copy(frame.rgb.begin(), frame.rgb.end(), pixels_.begin());
  mark(0, 0, kWidth, kHeight);
}

void VncParts::tone(uint32_t frequency, uint64_t) {
  // Rings only when a tone follows silence: the frequencies 0, 440, 880, 0, 440 give two bells.
  if (frequency && !lastTone_) {
    {
      std::lock_guard lock(bellMutex_);
      // Tones that come faster than the bells go out ring a few times only.
      bellsDue_ = std::min(bellsDue_ + 1, kMostBellsDue);
    }
    bellWake_.notify_one();
  }
  lastTone_ = frequency;
}

}  // namespace tarvo::host
