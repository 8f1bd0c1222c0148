#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "host/broadcastchannel.h"
#include "host/keymap.h"
#include "host/windowsystem.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"

#include "platform/netware.h"
#include "platform/scanout.h"
#include "platform/speaker.h"

namespace tarvo::host {

namespace {

constexpr int kWidth = platform::Frame::kWidth;
constexpr int kHeight = platform::Frame::kHeight;
// Plain ASCII: Xlib turns any other title into garbage in a C locale.
constexpr const char* kTitleSeamless = "Tarvo - mouse: seamless (Ctrl+F10: capture)";
constexpr const char* kTitleCaptured = "Tarvo - mouse: captured (Ctrl+F10: seamless)";
constexpr const char* kTitleCaptureFree = "Tarvo - mouse: capture, click to grab (Ctrl+F10: seamless)";

uint16_t buttonBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

int buttonIndex(uint16_t bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }

// a / b rounded down, for a window position left of or above the picture.
int floorDiv(int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// SDL falls back to drivers that show nothing when it finds no display.
bool invisibleDriver(const char* name) {
  return name && (SDL_strcmp(name, "offscreen") == 0 || SDL_strcmp(name, "dummy") == 0);
}

// True when SDL_VIDEODRIVER (a comma-separated list) names `driver`.
bool driverAskedFor(const char* driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!asked) return false;
  std::string list = asked;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string noDisplay() {
  const char* x = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  std::string why;
  if ((x && *x) || (wayland && *wayland)) {
    why = "cannot open a window: the display";
    if (x && *x) why += std::string(" DISPLAY=") + x;
    if (wayland && *wayland) why += std::string(" WAYLAND_DISPLAY=") + wayland;
    why += " cannot be reached";
  } else {
    why = "cannot open a window: there is no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  }
  return why + "; use --headless with --script FILE to run without one";
}

int autoScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return usable.w >= 2 * kWidth && usable.h >= 2 * kHeight ? 2 : 1;
}

}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::open(platform::Machine& machine,
                                                     const WindowOptions& options,
                                                     std::string& error, ScriptRunner* script,
                                                     std::ostream* err, HostInput* input) {
  // The picture goes straight into the window system's framebuffer: no
  // OpenGL stack behind it, which keeps the process small.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: no display (") + SDL_GetError() +
            "); use --headless with --script FILE to run without one";
    return nullptr;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver();
      invisibleDriver(driver) && !driverAskedFor(driver)) {
    error = noDisplay();
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<WindowFrontEnd> w(new WindowFrontEnd);
  w->scale_ = options.scale > 0 ? options.scale : autoScale();
  w->captureMode_ = options.mouseCapture;
  w->window_ = SDL_CreateWindow(w->captureMode_ ? kTitleCaptureFree : kTitleSeamless,
                                SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kWidth * w->scale_, kHeight * w->scale_, SDL_WINDOW_RESIZABLE);
  if (!w->window_ || !SDL_GetWindowSurface(w->window_)) {
    error = std::string("cannot open a window: ") + SDL_GetError() +
            "; use --headless with --script FILE to run without one";
    return nullptr;  // the destructor cleans up what was made
  }
  w->machineInput_ = std::make_unique<MachineInput>(machine);
  w->input_ = input ? input : w->machineInput_.get();
  w->script_ = script;
  w->err_ = err;
  w->sound_ = std::make_unique<SpeakerSound>();
  w->display_ = std::make_unique<DisplayWait>(w->window_);
  SDL_SetWindowMinimumSize(w->window_, kWidth, kHeight);
  // Seamless: over the window only the shell's pointer shows.
  SDL_ShowCursor(w->captureMode_ ? SDL_ENABLE : SDL_DISABLE);
  SDL_StartTextInput();
  // The window's first events (shown, exposed) come before any picture.
  SDL_PumpEvents();
  if (options.fullscreen) w->toggleFullscreen();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  return w;
}

WindowFrontEnd::~WindowFrontEnd() {
  sound_.reset();
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
  picture_.release();
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowFrontEnd::deliver(platform::Machine& machine) {
  const uint64_t now = machine.now();
  if (script_ && !scriptFailed_) {
    std::string error;
    if (!script_->deliverDue(machine, *input_, error)) {
      if (err_) *err_ << error << '\n';
      scriptFailed_ = true;
      machine.requestExit(2);
    }
  }
  // Called at every port access: look at the host's events only every
  // millisecond (every 250 ms while the window is quiet).
  if (!pumped_ || now - lastPump_ >= (quiet(now) ? kQuietPumpIntervalUs : kPumpIntervalUs))
    pump(machine);
  sound_->follow(machine.speaker().frequency(), now);
  presentIfChanged(machine, false);
}

uint64_t WindowFrontEnd::nextEventTime(const platform::Machine& machine) {
  uint64_t next = heldUntil_;
  if (script_ && !scriptFailed_ && !script_->ranOut(machine.now()))
    next = std::min(next, script_->nextTime());
  if (machine.pictureGeneration() != shownGeneration_)
    next = std::min(next, lastPresent_ + kFrameIntervalUs);
  return next;
}

bool WindowFrontEnd::quiet(uint64_t now) const {
  return display_->available() && now - lastActivity_ >= kQuietAfterUs;
}

void WindowFrontEnd::sleepUntil(platform::Machine& machine, uint64_t until) {
  presentIfChanged(machine, true);
  until = std::min(until, nextEventTime(machine));
  const uint64_t now = machine.now();
  if (now >= until) return;
  const int ms = int(std::min<uint64_t>((until - now + 999) / 1000, 1000));
  if (heldUntil_ != kNever) {
    // A release waits at the head of the queue; what comes after it waits too.
    SDL_Delay(Uint32(ms));
    pump(machine);
    return;
  }
  if (quiet(now)) {
    // Events SDL's own calls may have read stay unseen by the connection.
    if (touched_) {
      pump(machine);
      if (!quiet(machine.now())) return;
    }
    if (display_->wait(ms) || machine.now() - lastPump_ >= kQuietPumpIntervalUs) pump(machine);
    return;
  }
  // Wakes early for a host event, which is then handled at once. The wait
  // has looked at the host's events already, so a quiet wake-up needs no
  // further look for a while. A broadcast sender cannot wake it: while a
  // channel is open it looks at that every 10 ms.
  if (SDL_WaitEventTimeout(nullptr, channel_ ? std::min(ms, 10) : ms)) {
    pump(machine);
  } else {
    lastPump_ = machine.now();
    pollChannel(machine);
  }
}

void WindowFrontEnd::setBroadcastChannel(BroadcastChannel* channel) {
  channel_ = channel;
  display_->watch(channel ? channel->fd() : -1);
}

// Called wherever the front end looks at the host's events, so a sender
// waits no longer than a key would.
void WindowFrontEnd::pollChannel(platform::Machine& machine) {
  if (channel_) channel_->poll(machine.netware());
}

void WindowFrontEnd::pump(platform::Machine& machine) {
  pumped_ = true;
  lastPump_ = machine.now();
  touched_ = false;
  pollChannel(machine);
  SDL_PumpEvents();
  heldUntil_ = kNever;
  SDL_Event e, next;
  while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (holdRelease(e, lastPump_)) break;
    SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    lastActivity_ = lastPump_;
    bool hasNext = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    if (handle(machine, e, hasNext ? &next : nullptr))
      SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

bool WindowFrontEnd::handle(platform::Machine& machine, const SDL_Event& e, const SDL_Event* next) {
  switch (e.type) {
    case SDL_QUIT:
      machine.requestExit(1);
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) machine.requestExit(1);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        picture_.repaint(window_);
        touched_ = true;
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        capture(false);
        releaseButtons();
      }
      return false;
    case SDL_KEYDOWN: {
      const SDL_Scancode sc = e.key.keysym.scancode;
      const uint16_t mod = e.key.keysym.mod;
      if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        if (!e.key.repeat) toggleFullscreen();
        swallowedKeys_.set(size_t(sc));
        return false;
      }
      if (sc == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) {
        if (!e.key.repeat) setCaptureMode(machine, !captureMode_);
        swallowedKeys_.set(size_t(sc));
        return false;
      }
      const bool text = next && next->type == SDL_TEXTINPUT;
      // A key that types a character reaches the PC as that character; with
      // Ctrl or the left Alt it is a key, and its text is dropped.
      if (text && !(mod & (KMOD_CTRL | KMOD_LALT))) {
        swallowedKeys_.set(size_t(sc));
        typeText(next->text.text);
        return true;
      }
      if (auto key = scanKeyForSdl(sc)) input_->keyDown(*key);
      return text;
    }
    case SDL_KEYUP: {
      const SDL_Scancode sc = e.key.keysym.scancode;
      if (size_t(sc) < swallowedKeys_.size() && swallowedKeys_.test(size_t(sc))) {
        swallowedKeys_.reset(size_t(sc));
        return false;
      }
      if (auto key = scanKeyForSdl(sc)) input_->keyUp(*key);
      return false;
    }
    case SDL_TEXTINPUT:  // text without a key: an input method, a paste
      typeText(e.text.text);
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      const uint16_t bit = buttonBit(e.button.button);
      if (captureMode_ && !captured_) {
        swallowedButtons_ |= bit;
        capture(true);
        return false;
      }
      if (!captureMode_) follow(e.button.x, e.button.y, 0, 0);
      if (bit) {
        buttons_ |= bit;
        pressedAt_[buttonIndex(bit)] = machine.now();
        input_->buttons(buttons_);
      }
      return false;
    }
    case SDL_MOUSEBUTTONUP: {
      const uint16_t bit = buttonBit(e.button.button);
      if (swallowedButtons_ & bit) {
        swallowedButtons_ &= uint16_t(~bit);
      } else if (buttons_ & bit) {
        buttons_ &= uint16_t(~bit);
        input_->buttons(buttons_);
      }
      return false;
    }
    case SDL_MOUSEMOTION:
      if (captured_) {
        if (e.motion.xrel || e.motion.yrel) input_->motion(e.motion.xrel, e.motion.yrel);
      } else if (!captureMode_) {
        follow(e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel);
      }
      return false;
    default:
      return false;
  }
}

void WindowFrontEnd::typeText(const char* utf8) {
  for (char32_t c : platform::decodeUtf8(utf8)) {
    if (c < 0x20 || c == 0x7F) continue;
    if (auto b = platform::unicodeToCp437(c)) input_->typeCharacter(*b);
  }
}

bool WindowFrontEnd::holdRelease(const SDL_Event& e, uint64_t now) {
  if (e.type != SDL_MOUSEBUTTONUP) return false;
  const uint16_t bit = buttonBit(e.button.button);
  if (!(buttons_ & bit)) return false;
  const uint64_t until = pressedAt_[buttonIndex(bit)] + kShortestPressUs;
  if (now >= until) return false;
  heldUntil_ = until;
  return true;
}

void WindowFrontEnd::releaseButtons() {
  if (!buttons_) return;
  buttons_ = 0;
  input_->buttons(0);
}

int WindowFrontEnd::pictureX(int x) const {
  const SDL_Rect a = picture_.area();
  return a.w > 0 ? floorDiv(int64_t(x - a.x) * kWidth, a.w) : x;
}

int WindowFrontEnd::pictureY(int y) const {
  const SDL_Rect a = picture_.area();
  return a.h > 0 ? floorDiv(int64_t(y - a.y) * kHeight, a.h) : y;
}

void WindowFrontEnd::follow(int x, int y, int dx, int dy) {
  const int px = pictureX(x), py = pictureY(y);
  input_->follow(px, py, px - pictureX(x - dx), py - pictureY(y - dy));
}

void WindowFrontEnd::capture(bool on) {
  if (on == captured_) return;
  if (on) {
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return;  // not here: the mouse stays free
  } else {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    releaseButtons();
  }
  captured_ = on;
  updateTitle();
}

void WindowFrontEnd::setCaptureMode(platform::Machine& machine, bool on) {
  if (on == captureMode_) return;
  captureMode_ = on;
  if (on) {
    capture(true);  // the key came from this window: it has the mouse's focus
  } else {
    capture(false);
    releaseButtons();
    // The host pointer takes over where the shell's pointer stands.
    const platform::PointerImage p = machine.mouse().pointerImage();
    const SDL_Rect a = picture_.area();
    if (a.w > 0 && a.h > 0)
      SDL_WarpMouseInWindow(window_, a.x + int((p.x * int64_t(a.w) + a.w / 2) / kWidth),
                            a.y + int((p.y * int64_t(a.h) + a.h / 2) / kHeight));
  }
  SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
  updateTitle();
}

void WindowFrontEnd::updateTitle() {
  SDL_SetWindowTitle(window_, !captureMode_ ? kTitleSeamless
                              : captured_   ? kTitleCaptured
                                            : kTitleCaptureFree);
  touched_ = true;
}

void WindowFrontEnd::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_ && !windowManagerRunning(window_)) {
    // Nobody would carry out the request: the window covers its screen itself.
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen) != 0) {
      fullscreen_ = false;
      return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    ownFullscreen_ = true;
  } else if (!fullscreen_ && ownFullscreen_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    ownFullscreen_ = false;
  } else {
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  touched_ = true;
  redraw();
}

void WindowFrontEnd::presentIfChanged(platform::Machine& machine, bool waiting) {
  const uint64_t generation = machine.pictureGeneration();
  if (generation == shownGeneration_) return;
  const uint64_t now = machine.now();
  if (changedSince_ == kNever) changedSince_ = now;
  if (firstPresentAt_ != kNever) {
    if (now - lastPresent_ < kFrameIntervalUs) return;
    if (!waiting && now - changedSince_ < kBusyPresentUs && now - lastPresent_ < kStillUs) return;
  }
  shownGeneration_ = generation;
  changedSince_ = kNever;
  platform::Scanout& scanout = machine.scanout();
  const platform::Frame& frame = scanout.frame();
  // A change that left the picture as it was (a register written with the
  // value it had) sends nothing.
  const int sent = picture_.show(window_, frame.rgb.data(), scanout.changes());
  if (sent > 0) {
    lastPresent_ = now;
    if (firstPresentAt_ == kNever) firstPresentAt_ = now;
    ++framesPresented_;
    if (picture_.mayHaveReadEvents()) touched_ = true;
  }
  if (sent >= 0) scanout.forgetChanges();  // without a surface they wait for one
}

void WindowFrontEnd::present(const platform::Frame& frame) {
  picture_.show(window_, frame.rgb.data());
  ++framesPresented_;
  touched_ = true;
}

void WindowFrontEnd::redraw() {
  picture_.redraw(window_);
  touched_ = true;
}

}  // namespace tarvo::host
