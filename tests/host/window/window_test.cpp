// The window front end under SDL's dummy video driver, and in a real X server
// (Xvfb) where one can be started.
#include "host/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/frontends/frontends.h"
#include "host/recording.h"
#include "host/run.h"
#include "host/subprocess.h"
#include "host/testfiles.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "platform/scanout.h"
#include "platform/videobios.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#ifdef TARVO_HAVE_X11
#include <X11/Xutil.h>
#endif

namespace tarvo::host {
namespace {

using platform::Machine;

Machine makeMachine() { return Machine(platform::MachineConfig{}, platform::Clock::makeReal()); }

SDL_Event keyEvent(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event textEvent(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event motionEvent(int x, int y, int xrel, int yrel) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = xrel;
  e.motion.yrel = yrel;
  return e;
}

SDL_Event windowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

void push(std::initializer_list<SDL_Event> events) {
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Lets the front end take the queued events as the machine would: a delivery
// (which shows a pending picture), then a sleep that wakes for the events.
void handOver(WindowFrontEnd& front, Machine& m) {
  front.deliver(m);
  front.sleepUntil(m, m.now() + 50'000);
}

class WindowDummy : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(WindowDummy, HostKeysAndTextReachThePcOnceAndClosingEndsWithOne) {
  Machine m = makeMachine();
  test::RecordingInput input(m);
  std::string error;
  auto front = WindowFrontEnd::open(m, {}, error, nullptr, nullptr, &input);
  ASSERT_TRUE(front) << error;
  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F2), keyEvent(SDL_KEYUP, SDL_SCANCODE_F2),
        // A key that types: the character only, and its going up is not seen.
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), textEvent("\xC3\xA4"),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_A),
        // With Ctrl it is a key; the text is dropped.
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_C, KMOD_LCTRL), textEvent("c"),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_C, KMOD_LCTRL), keyEvent(SDL_KEYUP, SDL_SCANCODE_LCTRL),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT), keyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY),
        // Text on its own: printable CP437 characters only.
        textEvent("x\xE2\x82\xAC\x7F"),
        // A button going up that never went down here is not the PC's.
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
  handOver(*front, m);
  EXPECT_EQ(input.log, (std::vector<std::string>{"down 3C", "up 3C", "type \x84", "down 1D",
                                                 "down 2E", "up 2E", "up 1D", "down E0 4D",
                                                 "type x"}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push({quit});
  handOver(*front, m);
  m.setHostLink(front.get());
  try {
    m.service();
    ADD_FAILURE() << "closing the window did not end the run";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  m.setHostLink(nullptr);
}

TEST_F(WindowDummy, AKeyReachesTheKeyboardQueue) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, {}, error);
  ASSERT_TRUE(front) << error;
  EXPECT_FALSE(m.keyboard().hasPendingByte());
  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1)});
  handOver(*front, m);
  EXPECT_TRUE(m.keyboard().hasPendingByte());
}

TEST_F(WindowDummy, PresentsOnlyAChangedPictureAtMostSixtyTimesASecond) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{2, false}, error);
  ASSERT_TRUE(front) << error;
  int w = 0, h = 0;
  SDL_GetWindowSize(front->sdlWindow(), &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);

  front->deliver(m);
  EXPECT_EQ(front->framesPresented(), 1u);
  ASSERT_NE(front->firstPresentAt(), platform::HostLink::kNever);
  const uint64_t first = front->firstPresentAt();
  for (int i = 0; i < 50; ++i) front->deliver(m);
  EXPECT_EQ(front->framesPresented(), 1u) << "an unchanged picture was presented again";
  EXPECT_EQ(front->nextEventTime(m), platform::HostLink::kNever);

  // A change soon after a frame waits for the next sixtieth of a second, and
  // the front end wakes for it.
  m.notePictureChange();
  EXPECT_EQ(front->nextEventTime(m), first + WindowFrontEnd::kFrameIntervalUs);
  const uint64_t changedAt = m.now();
  front->deliver(m);
  if (changedAt < first + WindowFrontEnd::kFrameIntervalUs) {
    EXPECT_EQ(front->framesPresented(), 1u) << "presented sooner than a sixtieth of a second";
  }
  for (int i = 0; i < 100 && front->framesPresented() < 2; ++i) {
    front->sleepUntil(m, m.now() + 1'000'000);
    front->deliver(m);
  }
  EXPECT_EQ(front->framesPresented(), 2u);
  EXPECT_GE(m.now(), first + WindowFrontEnd::kFrameIntervalUs);
}

// The colour the window shows at (x, y) of its surface, as 0xRRGGBB.
uint32_t shownAt(SDL_Window* window, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  uint32_t pixel = 0;
  std::memcpy(&pixel, p, s->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, s->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

TEST_F(WindowDummy, ShowsTheFrameScaledWithItsColours) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{2, false}, error);
  ASSERT_TRUE(front) << error;
  SDL_Window* w = front->sdlWindow();
  front->deliver(m);  // the machine's own picture is shown; it does not change after
  auto frame = std::make_unique<platform::Frame>();
  frame->rgb[20 * 640 + 10] = 0x123456;
  frame->rgb[479 * 640 + 639] = 0xFFFFFF;
  front->present(*frame);
  EXPECT_EQ(shownAt(w, 20, 40), 0x123456u);
  EXPECT_EQ(shownAt(w, 21, 41), 0x123456u);
  EXPECT_EQ(shownAt(w, 22, 41), 0u);
  EXPECT_EQ(shownAt(w, 19, 40), 0u);
  EXPECT_EQ(shownAt(w, 1279, 959), 0xFFFFFFu);
  EXPECT_EQ(shownAt(w, 1277, 957), 0u);

  // Only changed rows are drawn again, and drawn right.
  frame->rgb[20 * 640 + 10] = 0xABCDEF;
  frame->rgb[300 * 640 + 0] = 0x00FF00;
  front->present(*frame);
  EXPECT_EQ(shownAt(w, 21, 41), 0xABCDEFu);
  EXPECT_EQ(shownAt(w, 1, 601), 0x00FF00u);
  EXPECT_EQ(shownAt(w, 1279, 959), 0xFFFFFFu);
}

// A frame with a mark in each corner pixel.
std::unique_ptr<platform::Frame> markedFrame() {
  auto frame = std::make_unique<platform::Frame>();
  frame->rgb[0] = 0xFF0000;
  frame->rgb[639] = 0x00FF00;
  frame->rgb[479 * 640] = 0x0000FF;
  frame->rgb[479 * 640 + 639] = 0xFFFF00;
  return frame;
}

TEST_F(WindowDummy, AResizedWindowShowsThePictureByTheLargestWholeFactorCentred) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{1, false}, error);
  ASSERT_TRUE(front) << error;
  SDL_Window* w = front->sdlWindow();
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
  front->deliver(m);
  front->present(*markedFrame());
  struct Case {
    int w, h;
    SDL_Rect area;
  };
  for (const Case c : {Case{1000, 480, {180, 0, 640, 480}}, Case{1500, 1000, {110, 20, 1280, 960}},
                       Case{2000, 1500, {40, 30, 1920, 1440}}}) {
    SDL_SetWindowSize(w, c.w, c.h);
    push({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)});
    handOver(*front, m);
    ASSERT_EQ(SDL_GetWindowSurface(w)->w, c.w);
    const SDL_Rect a = front->pictureArea();
    EXPECT_TRUE(SDL_RectEquals(&a, &c.area)) << c.w << "x" << c.h << ": " << a.x << "," << a.y
                                              << " " << a.w << "x" << a.h;
    const int right = c.area.x + c.area.w - 1, bottom = c.area.y + c.area.h - 1;
    EXPECT_EQ(shownAt(w, c.area.x, c.area.y), 0xFF0000u) << c.w;
    EXPECT_EQ(shownAt(w, right, c.area.y), 0x00FF00u) << c.w;
    EXPECT_EQ(shownAt(w, c.area.x, bottom), 0x0000FFu) << c.w;
    EXPECT_EQ(shownAt(w, right, bottom), 0xFFFF00u) << c.w;
    // Black around it, and the marks one picture pixel in size.
    if (c.area.x > 0) {
      EXPECT_EQ(shownAt(w, c.area.x - 1, c.area.y), 0u) << c.w;
    }
    if (c.area.y > 0) {
      EXPECT_EQ(shownAt(w, c.area.x, c.area.y - 1), 0u) << c.w;
    }
    EXPECT_EQ(shownAt(w, right + 1 < c.w ? right + 1 : right, bottom),
              right + 1 < c.w ? 0u : 0xFFFF00u) << c.w;
    const int factor = c.area.w / 640;
    EXPECT_EQ(shownAt(w, c.area.x + factor - 1, c.area.y + factor - 1), 0xFF0000u) << c.w;
    EXPECT_EQ(shownAt(w, c.area.x + factor, c.area.y), 0u) << c.w;
  }
}

TEST_F(WindowDummy, SeamlessPointerStandsWhereTheHostPointerIsAndCountsMickeys) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    Machine m = makeMachine();
    std::string error;
    auto front = WindowFrontEnd::open(m, WindowOptions{scale, false}, error);
    ASSERT_TRUE(front) << error;
    EXPECT_FALSE(front->captureMode());
    front->deliver(m);  // lays the picture out
    platform::MouseDriver& mouse = m.mouse();
    auto where = [&] {
      uint16_t buttons = 0, x = 0, y = 0;
      mouse.positionAndButtons(buttons, x, y);
      return std::to_string(x) + "," + std::to_string(y);
    };
    auto counted = [&] {
      int16_t h = 0, v = 0;
      mouse.motionCounters(h, v);
      return std::to_string(h) + "," + std::to_string(v);
    };
    // A move of 4 picture pixels across and 6 down, at the default ratios of
    // 8 and 16 mickeys per 8 pixels.
    push({motionEvent(100 * scale, 50 * scale, 4 * scale, 6 * scale)});
    handOver(*front, m);
    EXPECT_EQ(where(), "100,50");
    EXPECT_EQ(counted(), "4,12");
    // Half pixels of the host add up.
    if (scale == 2) {
      push({motionEvent(201, 101, 1, 1), motionEvent(202, 102, 1, 1)});
      handOver(*front, m);
      EXPECT_EQ(where(), "101,51");
      EXPECT_EQ(counted(), "1,2");
    }
    // A confined pointer stays inside its range while the host pointer
    // leaves it, and the motion still counts.
    mouse.setHorizontalRange(200, 300);
    mouse.setVerticalRange(100, 150);
    push({motionEvent(10 * scale, 10 * scale, -20 * scale, 0)});
    handOver(*front, m);
    EXPECT_EQ(where(), "200,100");
    EXPECT_EQ(counted(), "-20,0");
    push({motionEvent(640 * scale - 1, 480 * scale - 1, 0, 1)});
    handOver(*front, m);
    EXPECT_EQ(where(), "300,150");
    // Another ratio: 5 mickeys per 8 pixels gathers its fractions.
    mouse.setMickeyRatio(5, 5);
    counted();
    for (int i = 0; i < 8; ++i) push({motionEvent(250 * scale, 120 * scale, scale, 0)});
    handOver(*front, m);
    EXPECT_EQ(counted(), "5,0");
  }
}

TEST_F(WindowDummy, SeamlessFollowsAResizedPictureAndClicksActAtOnceLongEnoughToBeSeen) {
  Machine m = makeMachine();
  test::RecordingInput input(m);
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{1, false}, error, nullptr, nullptr, &input);
  ASSERT_TRUE(front) << error;
  SDL_SetWindowSize(front->sdlWindow(), 1500, 1000);  // factor 2 at (110, 20)
  push({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), motionEvent(110 + 100, 20 + 61, 4, 2),
        motionEvent(5, 5, -3, 0),
        // A tap: both edges at once. The press is seen at once, the release
        // only once the press has lasted.
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 110 + 600, 20 + 400),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 110 + 600, 20 + 400),
        motionEvent(110 + 602, 20 + 400, 2, 0)});
  const uint64_t start = m.now();
  while (input.log.size() < 6 && m.now() - start < 2'000'000) handOver(*front, m);
  ASSERT_EQ(input.log, (std::vector<std::string>{"follow 50,30 2,1", "follow -53,-8 -2,0",
                                                 "follow 300,200 0,0", "buttons 1", "buttons 0",
                                                 "follow 301,200 1,0"}));
  const auto ms = [&](size_t i) { return std::stoull(input.timed[i].substr(0, input.timed[i].find(' '))); };
  EXPECT_GE(ms(4) - ms(3), WindowFrontEnd::kShortestPressUs / 1000);
  EXPECT_LT(ms(4) - ms(3), 1000u);
}

TEST(WindowOpen, WithoutAnyDisplayTheWindowRefusesAndNamesHeadless) {
  // As on a text console or over ssh without X: SDL falls back to a driver
  // that shows nothing, which must not be taken for a display.
  test::TempDir dir;
  auto r = test::runProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                             "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR=" + dir.root().string(),
                             "timeout", "30", TARVO_BINARY, "--dir", dir.root().string()});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("there is no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

// Changes here and there in mode 12h, write mode 2: single bytes, both ends
// of a line, runs, and the pointer, whose columns start and end anywhere in
// a byte.
void drawScatteredChanges(Machine& m) {
  for (uint32_t offset : {0u, 79u, 80u * 100 + 40, 80u * 479 + 79, 80u * 250 + 3})
    m.memory().write8(0xA0000 + offset, uint8_t(offset % 15 + 1));
  for (uint32_t i = 0; i < 30; ++i) m.memory().write8(0xA0000 + 80 * 300 + 20 + i, 9);
  for (uint32_t i = 0; i < 10; ++i) m.memory().write8(0xA0000 + 80 * 400 + 60 + i, 10);  // over byte 64
  for (uint32_t i = 0; i < 4; ++i) m.memory().write8(0xA0000 + 80 * 401 + 60 + 2 * i, 11);  // with gaps
  m.mouse().showPointer();
  m.mouse().hostPlacePointer(301, 77);
}

TEST_F(WindowDummy, ChangedPartsAreShownAsTheWholePictureWouldBe) {
  // Scale 2, scale 2 two columns in (its lines start half-way into 16 bytes),
  // and scale 1 centred.
  for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{1284, 960}, std::pair{1000, 750}}) {
    Machine m = makeMachine();
    std::string error;
    auto front = WindowFrontEnd::open(m, WindowOptions{2, false}, error);
    ASSERT_TRUE(front) << error;
    SDL_Window* window = front->sdlWindow();
    if (w != 1280) {
      SDL_SetWindowSize(window, w, h);
      SDL_Event resized{};
      resized.type = SDL_WINDOWEVENT;
      resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      push({resized});
      handOver(*front, m);
      ASSERT_EQ(SDL_GetWindowSurface(window)->w, w);
    }
    m.videoBios().setMode(0x12);
    m.outWord(0x3CE, 0x0205);  // write mode 2: a byte is the colour of its 8 pixels
    auto showNow = [&] {
      const uint64_t frames = front->framesPresented();
      for (int i = 0; i < 100 && front->framesPresented() == frames; ++i)
        front->sleepUntil(m, m.now() + 20'000);
      ASSERT_GT(front->framesPresented(), frames);
    };
    showNow();
    drawScatteredChanges(m);
    showNow();
    const platform::Frame& frame = m.scanout().frame();
    const SDL_Rect a = front->pictureArea();
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y)
      for (int x = 0; x < w && wrong < 5; ++x) {
        const bool inside = x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
        const uint32_t want =
            inside ? frame.rgb[size_t((y - a.y) * 480 / a.h) * 640 + size_t((x - a.x) * 640 / a.w)] : 0;
        if (shownAt(window, x, y) != want) {
          ADD_FAILURE() << w << "x" << h << ": (" << x << ", " << y << ") shows " << std::hex
                        << shownAt(window, x, y) << ", not " << want;
          ++wrong;
        }
      }
  }
}

TEST(WindowOpen, WithoutADisplayTheMessageNamesHeadless) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  test::TempDir dir;
  std::ostringstream out, err;
  int status = run({"--script", dir.write("s.txt", "wait 1\n")}, [](Machine&) { return 0; }, out,
                   err, {}, frontEnds());
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("--headless"), std::string::npos) << err.str();
}

// These run only inside the X server started by WindowUnderXvfb below, with
// a window manager when TARVO_UNDER_WM is set.
class WindowX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("TARVO_UNDER_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (std::getenv("TARVO_UNDER_WM")) {
      ASSERT_TRUE(waitForWindowManager()) << "no window manager came up";
    }
  }
  static bool waitForWindowManager();
};

#ifdef TARVO_HAVE_X11
// The window manager's announcement alone is not enough: while it starts up
// it can drop a window's request to be shown, and SDL then waits for ever. A
// window of our own shown and seen mapped proves it is at work.
bool WindowX::waitForWindowManager() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  bool ready = false;
  for (int i = 0; i < 200 && !ready; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool announced = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &after, &data) == Success &&
                           count == 1;
    if (data) XFree(data);
    if (announced) {
      const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
      XSelectInput(display, probe, StructureNotifyMask);
      XMapWindow(display, probe);
      XEvent e;
      for (int wait = 0; wait < 40 && !ready; ++wait) {
        XSync(display, False);
        ready = XCheckTypedWindowEvent(display, probe, MapNotify, &e);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      XDestroyWindow(display, probe);
      XSync(display, False);
    }
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  XCloseDisplay(display);
  return ready;
}
#else
bool WindowX::waitForWindowManager() { return false; }
#endif

#ifdef TARVO_HAVE_X11
struct XWindow {
  Display* display = nullptr;
  Window window = 0;
};

XWindow xWindow(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// A text property of the window as the X server holds it (what a window
// manager shows), with its type: "UTF8_STRING My title".
std::string xProperty(SDL_Window* w, const char* name) {
  XWindow x = xWindow(w);
  if (!x.display) return "(no X window)";
  XSync(x.display, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string result = "(none)";
  if (XGetWindowProperty(x.display, x.window, XInternAtom(x.display, name, False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      type != 0) {
    char* typeName = XGetAtomName(x.display, type);
    result = std::string(typeName) + " " + std::string(reinterpret_cast<char*>(data), count);
    XFree(typeName);
  }
  if (data) XFree(data);
  return result;
}

// The whole screen as the X server shows it.
std::vector<uint32_t> screenPixels(SDL_Window* w, int& width, int& height) {
  XWindow x = xWindow(w);
  std::vector<uint32_t> pixels;
  if (!x.display) return pixels;
  XSync(x.display, False);
  const Window root = DefaultRootWindow(x.display);
  XWindowAttributes attributes;
  XGetWindowAttributes(x.display, root, &attributes);
  width = attributes.width;
  height = attributes.height;
  XImage* image = XGetImage(x.display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int xx = 0; xx < width; ++xx)
      pixels[size_t(y) * size_t(width) + size_t(xx)] = uint32_t(XGetPixel(image, xx, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

// The window's top left corner on the screen.
SDL_Point screenPosition(SDL_Window* w) {
  XWindow x = xWindow(w);
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), 0, 0, &sx, &sy, &child);
  return {sx, sy};
}
#endif

// Lets the window system and the front end answer for `ms` milliseconds.
void settle(WindowFrontEnd& front, Machine& m, int ms) {
  const uint64_t until = m.now() + uint64_t(ms) * 1000;
  while (m.now() < until) handOver(front, m);
}

TEST_F(WindowX, TheTitleNamesTheMouseModeAndCtrlF10SwitchesIt) {
  constexpr const char* kSeamless = "Tarvo - mouse: seamless (Ctrl+F10: capture)";
  constexpr const char* kCaptured = "Tarvo - mouse: captured (Ctrl+F10: seamless)";
  constexpr const char* kCaptureFree = "Tarvo - mouse: capture, click to grab (Ctrl+F10: seamless)";
  Machine m = makeMachine();
  test::RecordingInput input(m);
  std::string error;
  auto front = WindowFrontEnd::open(m, {}, error, nullptr, nullptr, &input);
  ASSERT_TRUE(front) << error;
  EXPECT_EQ(front->scale(), 2);  // 1280 x 960 fits the 1280 x 1024 screen
  SDL_Window* w = front->sdlWindow();
  EXPECT_FALSE(front->captureMode());
  EXPECT_FALSE(front->mouseCaptured());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the host cursor shows over the seamless window";
#ifdef TARVO_HAVE_X11
  // What the title bar shows: the UTF-8 name and the plain one alike.
  EXPECT_EQ(xProperty(w, "_NET_WM_NAME"), std::string("UTF8_STRING ") + kSeamless);
  EXPECT_EQ(xProperty(w, "WM_NAME"), std::string("STRING ") + kSeamless);
#endif

  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_LCTRL),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_F10, KMOD_LCTRL)});
  handOver(*front, m);
  ASSERT_TRUE(front->captureMode());
  ASSERT_TRUE(front->mouseCaptured());
#ifdef TARVO_HAVE_X11
  EXPECT_EQ(xProperty(w, "_NET_WM_NAME"), std::string("UTF8_STRING ") + kCaptured);
#endif
  input.log.clear();  // what the grab itself moved
  push({buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), motionEvent(0, 0, 5, -3),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_LCTRL),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_F10, KMOD_LCTRL)});
  handOver(*front, m);
  EXPECT_FALSE(front->captureMode());
  EXPECT_FALSE(front->mouseCaptured());
  EXPECT_STREQ(SDL_GetWindowTitle(w), kSeamless);
  // Captured motion is mickeys only; leaving the mode lets the held button
  // go; Ctrl+F10 itself stays with the host.
  ASSERT_GE(input.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(input.log.begin(), input.log.begin() + 3),
            (std::vector<std::string>{"buttons 2", "motion 5,-3", "buttons 0"}));
  for (size_t i = 3; i < input.log.size(); ++i)
    EXPECT_EQ(input.log[i].rfind("follow ", 0), 0u) << input.log[i];
  front.reset();

  // Started in capture mode: the first click grabs the mouse and is not the PC's.
  test::RecordingInput input2(m);
  front = WindowFrontEnd::open(m, WindowOptions{0, false, true}, error, nullptr, nullptr, &input2);
  ASSERT_TRUE(front) << error;
  w = front->sdlWindow();
  EXPECT_TRUE(front->captureMode());
  EXPECT_FALSE(front->mouseCaptured());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "no host cursor to aim the grabbing click";
#ifdef TARVO_HAVE_X11
  EXPECT_EQ(xProperty(w, "WM_NAME"), std::string("STRING ") + kCaptureFree);
#endif
  push({motionEvent(100, 100, 3, 3), buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
  handOver(*front, m);
  EXPECT_TRUE(front->mouseCaptured());
  EXPECT_STREQ(SDL_GetWindowTitle(w), kCaptured);
  EXPECT_TRUE(input2.log.empty()) << input2.log[0];
}

#ifdef TARVO_HAVE_X11
TEST_F(WindowX, FullScreenAndBackLeaveTheSamePicture) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{1, false}, error);
  ASSERT_TRUE(front) << error;
  SDL_Window* w = front->sdlWindow();
  front->deliver(m);
  front->present(*markedFrame());
  settle(*front, m, 300);
  int width = 0, height = 0;
  const std::vector<uint32_t> before = screenPixels(w, width, height);
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 1024);
  const SDL_Point at = screenPosition(w);
  auto pixel = [&](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * 1280 + size_t(x)]; };
  EXPECT_EQ(pixel(before, at.x, at.y), 0xFF0000u);
  EXPECT_EQ(pixel(before, at.x + 639, at.y + 479), 0xFFFF00u);
#ifdef TARVO_HAVE_XSHM
  EXPECT_TRUE(front->pictureShared());
#endif

  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT)});
  handOver(*front, m);
  EXPECT_TRUE(front->fullscreen());
  settle(*front, m, 800);
  // The whole screen, the picture at twice its size in the middle.
  const SDL_Rect area = front->pictureArea();
  const SDL_Rect expected{0, 32, 1280, 960};
  EXPECT_TRUE(SDL_RectEquals(&area, &expected)) << area.x << "," << area.y << " " << area.w << "x" << area.h;
  const std::vector<uint32_t> full = screenPixels(w, width, height);
  EXPECT_EQ(pixel(full, 0, 31), 0u);
  EXPECT_EQ(pixel(full, 0, 32), 0xFF0000u);
  EXPECT_EQ(pixel(full, 1, 33), 0xFF0000u);
  EXPECT_EQ(pixel(full, 1279, 32), 0x00FF00u);
  EXPECT_EQ(pixel(full, 0, 991), 0x0000FFu);
  EXPECT_EQ(pixel(full, 1279, 991), 0xFFFF00u);
  EXPECT_EQ(pixel(full, 1279, 992), 0u);

  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT)});
  handOver(*front, m);
  EXPECT_FALSE(front->fullscreen());
  settle(*front, m, 800);
  const std::vector<uint32_t> after = screenPixels(w, width, height);
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_EQ(differing, 0u) << "the screen after full screen and back differs";
  const SDL_Point back = screenPosition(w);
  EXPECT_EQ(back.x, at.x);
  EXPECT_EQ(back.y, at.y);
}
#endif

#ifdef TARVO_HAVE_X11
// At scale 2 the changed parts are streamed into the image the X server
// reads, and sent without waiting for it: what reaches the screen is the
// whole picture as scan-out has it.
TEST_F(WindowX, ChangedPartsReachTheScreenAsTheWholePictureWould) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{2, false}, error);
  ASSERT_TRUE(front) << error;
  SDL_Window* w = front->sdlWindow();
  m.videoBios().setMode(0x12);
  m.outWord(0x3CE, 0x0205);  // write mode 2: a byte is the colour of its 8 pixels
  settle(*front, m, 300);
  drawScatteredChanges(m);
  settle(*front, m, 300);
  const uint64_t frames = front->framesPresented();
  int width = 0, height = 0;
  const std::vector<uint32_t> screen = screenPixels(w, width, height);
  ASSERT_EQ(width, 1280);
  const SDL_Point at = screenPosition(w);
  const platform::Frame& frame = m.scanout().frame();
  EXPECT_EQ(front->framesPresented(), frames);
#ifdef TARVO_HAVE_XSHM
  EXPECT_TRUE(front->pictureShared());
#endif
  int wrong = 0;
  for (int y = 0; y < 960 && wrong < 5; ++y)
    for (int x = 0; x < 1280 && wrong < 5; ++x) {
      if (at.y + y >= height || at.x + x >= width) continue;
      const uint32_t shown = screen[size_t(at.y + y) * size_t(width) + size_t(at.x + x)];
      const uint32_t want = frame.rgb[size_t(y / 2) * 640 + size_t(x / 2)];
      if (shown != want) {
        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << shown << ", not " << want;
        ++wrong;
      }
    }
}
#endif

TEST_F(WindowX, RunsAScriptInRealTimeAndEndsWhenTheWindowCloses) {
  test::TempDir dir;
  const std::string script = dir.write("s.txt", "wait 30\nscreenshot " + dir.path("mid.png") + "\n");
  bool realClock = false;
  std::ostringstream out, err;
  int status = run({"--script", script, "--screenshot", dir.path("end.png"), "--scale=1"},
                   [&](Machine& m) {
                     realClock = !m.clock().isVirtual();
                     while (m.now() < 300'000) m.idlePoll();
                     SDL_Event quit{};
                     quit.type = SDL_QUIT;
                     SDL_PushEvent(&quit);
                     for (;;) m.idlePoll();
                     return 0;
                   },
                   out, err, {}, frontEnds());
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(realClock);
  EXPECT_TRUE(test::readPng(dir.path("mid.png")).ok) << "the script's screenshot line was not played";
  EXPECT_TRUE(test::readPng(dir.path("end.png")).ok);
}

std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// Runs the WindowX tests in a fresh X server, with `prefix` before the test
// program (a window manager's start).
test::Finished underXvfb(const std::string& xvfbRun, const std::vector<std::string>& prefix,
                         const std::vector<std::string>& env) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // -noreset: otherwise the server starts afresh when one test's window
  // closes, and the next test's connection can be refused meanwhile.
  std::vector<std::string> argv{xvfbRun, "-a", "-s", "-screen 0 1280x1024x24 -noreset"};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  // A hang shows what the tests had printed so far.
  argv.insert(argv.end(), {"timeout", "90", self, "--gtest_filter=WindowX.*"});
  return test::runProgram(argv, env);
}

void expectAllPassed(const test::Finished& r) {
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
}

TEST(WindowUnderXvfb, RunsInARealXServer) {
  const std::string xvfbRun = findInPath("xvfb-run");
  if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  expectAllPassed(underXvfb(xvfbRun, {}, {"TARVO_UNDER_XVFB=1"}));
}

TEST(WindowUnderXvfb, RunsUnderAWindowManager) {
  const std::string xvfbRun = findInPath("xvfb-run");
  const std::string openbox = findInPath("openbox");
  if (xvfbRun.empty() || openbox.empty()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  // The tests wait until the window manager has announced itself.
  const std::string start = "\"$1\" >/dev/null 2>&1 & shift; exec \"$@\"";
  expectAllPassed(underXvfb(xvfbRun, {"/bin/sh", "-c", start, "sh", openbox},
                            {"TARVO_UNDER_XVFB=1", "TARVO_UNDER_WM=1"}));
}

}  // namespace
}  // namespace tarvo::host
