/*
 * Turns SDL's events into keys, characters and mouse movements for the machine, and passes its
 * picture and tone to the host. pump() takes events off SDL's queue and handle() deals with them
 * one at a time, looking at the following event to pair a key with its text. The mouse is either
 * seamless, following the host pointer through the picture's area, or captured, sending relative
 * motion. Presses the window keeps for itself are remembered, so that their releases are kept back
 * too. touched_ records work with the window system since the last pump().
 */
#include "host/window/windowparts.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "host/window/keymap.h"
#include "host/window/windowstate.h"
#include "host/window/windowsystem.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "platform/scanout.h"

namespace tarvo::host {

namespace {

constexpr int kWidth = platform::Frame::kWidth;
constexpr int kHeight = platform::Frame::kHeight;
// Plain ASCII: Xlib turns any other title into garbage in a C locale.
constexpr const char* kTitleSeamless = "Tarvo - mouse: seamless (Ctrl+F10: capture)";
constexpr const char* kTitleCaptured = "Tarvo - mouse: captured (Ctrl+F10: seamless)";
constexpr const char* kTitleCaptureFree = "Tarvo - mouse: capture, click to grab (Ctrl+F10: seamless)";

// One bit for each button, so held buttons add up: left and right together are 3. Other buttons
// give 0, which leaves such a mask as it is.
uint16_t buttonBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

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
  // For "x11,dummy" this compares "x11", then "dummy" from position 4; the end is then 9, so start
  // becomes 10 and the loop stops.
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

// Twice the size needs 1280 x 960 usable pixels on the first display; if its bounds cannot be
// read, the scale is 1.
int autoScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return usable.w >= 2 * kWidth && usable.h >= 2 * kHeight ? 2 : 1;
}

}  // namespace

std::unique_ptr<WindowParts> WindowParts::open(const WindowOptions& options, std::string& error) {
  // The picture goes straight into the window system's framebuffer: no
  // OpenGL stack behind it, which keeps the process small.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL can put a marker event of its own into the queue while polling, which pump() would count
  // as an event handled.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: no display (") + SDL_GetError() +
            "); use --headless with --script FILE to run without one";
    return nullptr;
  }
  // A driver that shows nothing is accepted only when it was asked for by name. No WindowParts
  // exists yet to clean up, so SDL is shut down here.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      invisibleDriver(driver) && !driverAskedFor(driver)) {
    error = noDisplay();
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<WindowParts> w(new WindowParts);
  w->scale_ = options.scale > 0 ? options.scale : autoScale();
  w->captureMode_ = options.mouseCapture;
  w->statePath_ = options.statePath;
  // A given size counts only without a given scale and from 640 x 480 up: 1000 x 700 is used, 600
  // x 700 falls back to the scale.
  const bool sized = options.scale <= 0 && options.width >= kWidth && options.height >= kHeight;
  w->window_ = SDL_CreateWindow(w->captureMode_ ? kTitleCaptureFree : kTitleSeamless,
                                SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                sized ? options.width : kWidth * w->scale_,
                                sized ? options.height : kHeight * w->scale_, SDL_WINDOW_RESIZABLE);
  if (!w->window_ || !SDL_GetWindowSurface(w->window_)) {
    error = std::string("cannot open a window: ") + SDL_GetError() +
            "; use --headless with --script FILE to run without one";
    return nullptr;  // the destructor cleans up what was made
  }
  w->sound_ = std::make_unique<SpeakerSound>();
  w->display_ = std::make_unique<DisplayWait>(w->window_);
  SDL_SetWindowMinimumSize(w->window_, kWidth, kHeight);
  // Taken before any switch to full screen, as this is the size the destructor saves.
  SDL_GetWindowSize(w->window_, &w->windowedWidth_, &w->windowedHeight_);
  // Seamless: over the window only the shell's pointer shows.
  SDL_ShowCursor(w->captureMode_ ? SDL_ENABLE : SDL_DISABLE);
  // Makes SDL send the text events that handle() pairs with key presses.
  SDL_StartTextInput();
  // The window's first events (shown, exposed) come before any picture.
  SDL_PumpEvents();
  if (options.fullscreen) w->toggleFullscreen();
  // Drops the window events gathered so far, so the first pump() does not try to repaint or redraw
  // a picture that is not there.
  SDL_FlushEvent(SDL_WINDOWEVENT);
  return w;
}

WindowParts::~WindowParts() {
  if (window_ && !statePath_.empty())
    saveWindowState(statePath_, WindowState{fullscreen_, windowedWidth_, windowedHeight_, captureMode_});
  // The sound closes its device while SDL still runs, and the picture lets go of its surface
  // before the window is destroyed.
  sound_.reset();
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
  picture_.release();
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// With no place given for the event, SDL leaves it in the queue for pump().
bool WindowParts::waitForEvent(int ms) { return SDL_WaitEventTimeout(nullptr, ms) != 0; }

bool WindowParts::waitQuietly(int ms, int fd) {
  display_->watch(fd);
  return display_->wait(ms);
}

// Handles the queued events in order and returns true if there were any. An event is looked at
// before it is taken: a button release that `to` wants held back stays at the front, and what
// follows it waits for a later call, so the order is kept.
bool WindowParts::pump(platform::Machine& machine, ButtonHold& to) {
  touched_ = false;
  SDL_PumpEvents();
  bool handled = false;
  SDL_Event e, next;
  while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == SDL_MOUSEBUTTONUP && to.holdsRelease(buttonBit(e.button.button))) break;
    SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    handled = true;
    bool hasNext = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    // True means that `next` was used up together with this event; it is taken off here, or its
    // text would be typed a second time.
    if (handle(machine, to, e, hasNext ? &next : nullptr))
      SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  return handled;
}

bool WindowParts::handle(platform::Machine& machine, HostInput& to, const SDL_Event& e,
                         const SDL_Event* next) {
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
        capture(to, false);
        // capture() does nothing when the mouse was not grabbed, so buttons held in seamless mode
        // are let go here.
        releaseButtons(to);
      }
      return false;
    case SDL_KEYDOWN: {
      const SDL_Scancode sc = e.key.keysym.scancode;
      const uint16_t mod = e.key.keysym.mod;
      if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        // Key repeat must not switch back and forth while the keys are held. The release is
        // swallowed below, since the machine never saw the press.
        if (!e.key.repeat) toggleFullscreen();
        swallowedKeys_.set(size_t(sc));
        return false;
      }
      if (sc == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) {
        if (!e.key.repeat) setCaptureMode(machine, to, !captureMode_);
        swallowedKeys_.set(size_t(sc));
        return false;
      }
      const bool text = next && next->type == SDL_TEXTINPUT;
      // A key that types a character reaches the PC as that character; with
      // Ctrl or the left Alt it is a key, and its text is dropped.
      if (text && !(mod & (KMOD_CTRL | KMOD_LALT))) {
        // The machine gets a character and no key press, so the release must not reach it either.
        // The right Alt is not in the mask above, so characters typed with it come through as
        // text.
        swallowedKeys_.set(size_t(sc));
        typeText(to, next->text.text);
        return true;
      }
      if (auto key = scanKeyForSdl(sc)) to.keyDown(*key);
      // Returning `text` drops the character that came with a Ctrl or left Alt combination.
      return text;
    }
    case SDL_KEYUP: {
      const SDL_Scancode sc = e.key.keysym.scancode;
      if (size_t(sc) < swallowedKeys_.size() && swallowedKeys_.test(size_t(sc))) {
        // Clearing the mark lets the next press of this key count afresh.
        swallowedKeys_.reset(size_t(sc));
        return false;
      }
      if (auto key = scanKeyForSdl(sc)) to.keyUp(*key);
      return false;
    }
    case SDL_TEXTINPUT:  // text without a key: an input method, a paste
      typeText(to, e.text.text);
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      const uint16_t bit = buttonBit(e.button.button);
      if (captureMode_ && !captured_) {
        // The click that grabs the mouse is not meant for the machine; its release is kept back by
        // the same bit.
        swallowedButtons_ |= bit;
        capture(to, true);
        return false;
      }
      // Moves the pointer to the place of the click first, so the press lands there even if no
      // motion event came before.
      if (!captureMode_) follow(to, e.button.x, e.button.y, 0, 0);
      if (bit) {
        buttons_ |= bit;
        // The whole mask is sent each time: with left held, pressing right sends 3, and letting go
        // of left then sends 2.
        to.buttons(buttons_);
      }
      return false;
    }
    case SDL_MOUSEBUTTONUP: {
      const uint16_t bit = buttonBit(e.button.button);
      if (swallowedButtons_ & bit) {
        swallowedButtons_ &= uint16_t(~bit);
      } else if (buttons_ & bit) {
        buttons_ &= uint16_t(~bit);
        to.buttons(buttons_);
      }
      return false;
    }
    case SDL_MOUSEMOTION:
      // In capture mode with the mouse not grabbed, neither branch applies and the motion is
      // ignored.
      if (captured_) {
        if (e.motion.xrel || e.motion.yrel) to.motion(e.motion.xrel, e.motion.yrel);
      } else if (!captureMode_) {
        follow(to, e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel);
      }
      return false;
    default:
      return false;
  }
}

// Control characters and those without a code page 437 byte are skipped. An é, U+00E9, is byte
// 0x82 there.
void WindowParts::typeText(HostInput& to, const char* utf8) {
  for (char32_t c : platform::decodeUtf8(utf8)) {
    if (c < 0x20 || c == 0x7F) continue;
    if (auto b = platform::unicodeToCp437(c)) to.typeCharacter(*b);
  }
}

void WindowParts::releaseButtons(HostInput& to) {
  if (!buttons_) return;
  buttons_ = 0;
  to.buttons(0);
}

// Window column to picture column. With the picture at x = 160 and 1280 wide, 170 gives 5 and 159
// gives -1; plain division would give 0 for the latter, as if it lay inside. Before anything is
// drawn the width is 0 and x is returned as it is.
int WindowParts::pictureX(int x) const {
  const SDL_Rect a = picture_.area();
  return a.w > 0 ? floorDiv(int64_t(x - a.x) * kWidth, a.w) : x;
}

int WindowParts::pictureY(int y) const {
  const SDL_Rect a = picture_.area();
  return a.h > 0 ? floorDiv(int64_t(y - a.y) * kHeight, a.h) : y;
}

// The step is the difference of two converted positions, not a converted difference, so small
// moves are not lost. At double size, going from 3 to 4 gives a step of 1 and from 4 to 5 a step
// of 0, whereas halving each single pixel would give 0 every time.
void WindowParts::follow(HostInput& to, int x, int y, int dx, int dy) {
  const int px = pictureX(x), py = pictureY(y);
  to.follow(px, py, px - pictureX(x - dx), py - pictureY(y - dy));
}

void WindowParts::capture(HostInput& to, bool on) {
  if (on == captured_) return;
  if (on) {
    // captured_ changes only after SDL has agreed, so a refusal leaves mode and title as they
    // were.
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return;  // not here: the mouse stays free
  } else {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    releaseButtons(to);
  }
  captured_ = on;
  updateTitle();
}

void WindowParts::setCaptureMode(platform::Machine& machine, HostInput& to, bool on) {
  if (on == captureMode_) return;
  captureMode_ = on;
  if (on) {
    capture(to, true);  // the key came from this window: it has the mouse's focus
  } else {
    capture(to, false);
    releaseButtons(to);
    // The host pointer takes over where the shell's pointer stands.
    const platform::PointerImage p = machine.mouse().pointerImage();
    const SDL_Rect a = picture_.area();
    // The inverse of pictureX() and pictureY(), rounded to the middle of the scaled pixel: column
    // 100 in a picture 1280 wide becomes (128000 + 640) / 640 = 201, which converts back to 100.
    if (a.w > 0 && a.h > 0)
      SDL_WarpMouseInWindow(window_, a.x + int((p.x * int64_t(a.w) + a.w / 2) / kWidth),
                            a.y + int((p.y * int64_t(a.h) + a.h / 2) / kHeight));
  }
  SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
  updateTitle();
}

void WindowParts::updateTitle() {
  SDL_SetWindowTitle(window_, !captureMode_ ? kTitleSeamless
                              : captured_   ? kTitleCaptured
                                            : kTitleCaptureFree);
  touched_ = true;
}

// Full screen is reached in one of two ways: by asking the window manager, or, where none runs, by
// moving and resizing the window over its screen.
void WindowParts::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_ && !windowManagerRunning(window_)) {
    // Nobody would carry out the request: the window covers its screen itself.
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen) != 0) {
      // Nothing has been changed on the window yet, so taking back the flag is enough.
      fullscreen_ = false;
      return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    // Remembers which way was taken, so that leaving restores the saved place and size even if a
    // window manager has started since.
    ownFullscreen_ = true;
  } else if (!fullscreen_ && ownFullscreen_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    ownFullscreen_ = false;
  } else {
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  touched_ = true;
  // Comes after fullscreen_ has its new value, because redraw() records the window's size only
  // when that is false.
  redraw();
}

int WindowParts::show(const platform::Frame& frame, const platform::FrameChanges& changes) {
  const int sent = picture_.show(window_, frame.rgb.data(), changes);
  // Sending may have read events into Xlib's own queue, where a wait on the connection would not
  // see them. An unchanged picture sends nothing and leaves touched_ alone.
  if (sent > 0 && picture_.mayHaveReadEvents()) touched_ = true;
  return sent;
}

void WindowParts::showWhole(const platform::Frame& frame) {
  picture_.show(window_, frame.rgb.data());
  touched_ = true;
}

void WindowParts::tone(uint32_t frequency, uint64_t nowUs) { sound_->follow(frequency, nowUs); }

void WindowParts::redraw() {
  // The size of a full screen must not replace the windowed one, which is what gets saved.
  if (!fullscreen_) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
  picture_.redraw(window_);
  touched_ = true;
}

}  // namespace tarvo::host
