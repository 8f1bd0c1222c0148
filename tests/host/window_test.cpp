// The window front end under SDL's dummy video driver, and in a real X server
// (Xvfb) where one can be started.
#include "host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/run.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "platform/videobios.h"
#include "recording.h"
#include "subprocess.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

using platform::Machine;

// Uses the real clock, so m.now() moves on by itself between calls and the timing checks below
// must allow for a slow host.
Machine makeMachine() { return Machine(platform::MachineConfig{}, platform::Clock::makeReal()); }

// The modifiers travel in the event itself, so a test can send Ctrl+C without SDL's own keyboard
// state knowing of a held Ctrl. The key symbol is looked up from the scancode; fields not set here
// stay zero.
SDL_Event keyEvent(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = mod;
  return e;
}

// SDL keeps the text in a fixed array inside the event; SDL_strlcpy cuts longer text to fit and
// always ends it with a zero byte.
SDL_Event textEvent(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// Copies each event because SDL_PushEvent wants a pointer it may write through, and the list's
// elements are const. A result of 1 means queued; 0 would mean an event filter dropped it. A
// failed ASSERT leaves only this helper, and the calling test carries on.
void push(std::initializer_list<SDL_Event> events) {
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Lets the front end take the queued events as the machine would: a delivery
// (which shows a pending picture), then a sleep that wakes for the events.
void handOver(WindowFrontEnd& front, Machine& m) {
  front.deliver(m);
  // Times are in microseconds, so the sleep lasts at most 50 ms if no event wakes it.
  front.sleepUntil(m, m.now() + 50'000);
}

class WindowDummy : public ::testing::Test {
 protected:
  // The drivers must be chosen before a front end opens, because SDL reads these variables when it
  // starts its video and audio parts.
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
  // One batch covers every route a key can take, so the log also proves the order. F2 gives its
  // scancode 3C down and up. The A key gives only the typed character: C3 A4 is a-umlaut in UTF-8
  // and 84 in CP437.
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
        // Mouse events before a click captured the mouse do not reach the PC.
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
  handOver(*front, m);
  // Right Arrow carries the E0 prefix of the extended keys, while the audio key leaves no entry at
  // all. Of the last text only x remains: the euro sign has no place in CP437, and 7F is a control
  // character.
  EXPECT_EQ(input.log, (std::vector<std::string>{"down 3C", "up 3C", "type \x84", "down 1D",
                                                 "down 2E", "up 2E", "up 1D", "down E0 4D",
                                                 "type x"}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push({quit});
  handOver(*front, m);
  // Taking the quit event did not throw in handOver; the run ends when the machine next services
  // its host link, so the front end has to be linked first.
  m.setHostLink(front.get());
  try {
    m.service();
    ADD_FAILURE() << "closing the window did not end the run";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  // The front end is declared after the machine and so is destroyed before it; unlinking keeps the
  // machine from holding a pointer to a dead object.
  m.setHostLink(nullptr);
}

// Opened without a recording input, so the key takes the ordinary way into the machine's own
// keyboard.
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
  // Scale 2 doubles the 640 x 480 picture, which gives the 1280 x 960 checked below.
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
  // With no picture pending there is nothing to wake for; a finite time here would make an idle
  // machine wake needlessly.
  EXPECT_EQ(front->nextEventTime(m), platform::HostLink::kNever);

  // A change soon after a frame waits for the next sixtieth of a second, and
  // the front end wakes for it.
  m.notePictureChange();
  EXPECT_EQ(front->nextEventTime(m), first + WindowFrontEnd::kFrameIntervalUs);
  // Read before the delivery: on a slow host the interval may already be over, and then presenting
  // at once is right, so the count is checked only when the change came early.
  const uint64_t changedAt = m.now();
  front->deliver(m);
  if (changedAt < first + WindowFrontEnd::kFrameIntervalUs) {
    EXPECT_EQ(front->framesPresented(), 1u) << "presented sooner than a sixtieth of a second";
  }
  // Each sleep asks for a whole second, far longer than a frame interval, so the front end must
  // cut it short for the waiting picture. The limit of 100 rounds turns a front end that never
  // presents into a failed count instead of a hang.
  for (int i = 0; i < 100 && front->framesPresented() < 2; ++i) {
    front->sleepUntil(m, m.now() + 1'000'000);
    front->deliver(m);
  }
  EXPECT_EQ(front->framesPresented(), 2u);
  EXPECT_GE(m.now(), first + WindowFrontEnd::kFrameIntervalUs);
}

// The colour the window shows at (x, y) of its surface, as 0xRRGGBB.
uint32_t shownAt(SDL_Window* window, int x, int y) {
  // Fetches the surface anew on each call, since resizing a window makes its earlier surface
  // invalid. Rows are stepped by pitch, which can be larger than width times pixel size, and
  // SDL_GetRGB undoes whatever pixel layout the surface has.
  SDL_Surface* s = SDL_GetWindowSurface(window);
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  uint32_t pixel = 0;
  std::memcpy(&pixel, p, s->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, s->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

TEST_F(WindowDummy, ShowsTheFrameScaledWithItsColoursAndAspect) {
  Machine m = makeMachine();
  std::string error;
  auto front = WindowFrontEnd::open(m, WindowOptions{2, false}, error);
  ASSERT_TRUE(front) << error;
  SDL_Window* w = front->sdlWindow();
  front->deliver(m);  // the machine's own picture is shown; it does not change after
  auto frame = std::make_unique<platform::Frame>();
  // The index is row * 640 + column, so this is column 10 of row 20. At scale 2 it fills window
  // columns 20 and 21 in rows 40 and 41; the checks take two opposite corners and then the pixels
  // just outside.
  frame->rgb[20 * 640 + 10] = 0x123456;
  frame->rgb[479 * 640 + 639] = 0xFFFFFF;
  front->present(*frame);
  EXPECT_EQ(shownAt(w, 20, 40), 0x123456u);
  EXPECT_EQ(shownAt(w, 21, 41), 0x123456u);
  EXPECT_EQ(shownAt(w, 22, 41), 0u);
  EXPECT_EQ(shownAt(w, 19, 40), 0u);
  // The frame's last pixel covers columns 1278 to 1279 and rows 958 to 959, so (1277, 957) already
  // belongs to its black neighbour.
  EXPECT_EQ(shownAt(w, 1279, 959), 0xFFFFFFu);
  EXPECT_EQ(shownAt(w, 1277, 957), 0u);

  // Only changed rows are drawn again, and drawn right.
  frame->rgb[20 * 640 + 10] = 0xABCDEF;
  frame->rgb[300 * 640 + 0] = 0x00FF00;
  front->present(*frame);
  EXPECT_EQ(shownAt(w, 21, 41), 0xABCDEFu);
  EXPECT_EQ(shownAt(w, 1, 601), 0x00FF00u);
  // Row 479 did not change between the two frames, so its pixel must have survived the partial
  // drawing.
  EXPECT_EQ(shownAt(w, 1279, 959), 0xFFFFFFu);

  // A wider window: the picture keeps its aspect between black bars.
  SDL_SetWindowSize(w, 1000, 480);
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  push({exposed});
  // No new frame is given after the resize, so the front end must redraw the last one presented,
  // from its own record of it.
  handOver(*front, m);
  ASSERT_EQ(SDL_GetWindowSurface(w)->w, 1000);
  // Height 480 limits the scale to 1, leaving (1000 - 640) / 2 = 180 black columns on each side.
  // The picture spans columns 180 to 819, so 179 and 999 lie in the bars.
  EXPECT_EQ(shownAt(w, 180 + 10, 20), 0xABCDEFu);
  EXPECT_EQ(shownAt(w, 180 + 639, 479), 0xFFFFFFu);
  EXPECT_EQ(shownAt(w, 180, 300), 0x00FF00u);
  EXPECT_EQ(shownAt(w, 179, 300), 0u);
  EXPECT_EQ(shownAt(w, 999, 479), 0u);
}

// Draws changes piecemeal and then compares every window pixel with a plain scaling of the whole
// frame. 1280 x 960 is an exact doubling; 1000 x 750 scales by 1.5625, where frame pixels get
// uneven widths and the edges of a changed part are easy to round wrongly.
TEST_F(WindowDummy, ChangedPartsAreShownAsTheWholePictureWouldBe) {
  for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{1000, 750}}) {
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
    // The word write puts the low byte, 05, into the graphics controller's index port and the high
    // byte, 02, into the data port after it.
    m.outWord(0x3CE, 0x0205);  // write mode 2: a byte is the colour of its 8 pixels
    // Waits until at least one more frame has been presented, for at most 100 sleeps of 20 ms. No
    // deliver is called here, so the presenting has to happen within sleepUntil.
    auto showNow = [&] {
      const uint64_t frames = front->framesPresented();
      for (int i = 0; i < 100 && front->framesPresented() == frames; ++i)
        front->sleepUntil(m, m.now() + 20'000);
      ASSERT_GT(front->framesPresented(), frames);
    };
    // Shows the fresh mode's picture first, so that the writes below are changes to a picture
    // already on the window.
    showNow();
    // Changes here and there: single bytes, both ends of a line, a run.
    for (uint32_t offset : {0u, 79u, 80u * 100 + 40, 80u * 479 + 79, 80u * 250 + 3})
      m.memory().write8(0xA0000 + offset, uint8_t(offset % 15 + 1));
    for (uint32_t i = 0; i < 30; ++i) m.memory().write8(0xA0000 + 80 * 300 + 20 + i, 9);
    for (uint32_t i = 0; i < 10; ++i) m.memory().write8(0xA0000 + 80 * 400 + 60 + i, 10);  // over byte 64
    // Bytes 60, 62, 64 and 66 change while those between keep their old colour, so a change
    // recorded too narrowly would leave a visible error.
    for (uint32_t i = 0; i < 4; ++i) m.memory().write8(0xA0000 + 80 * 401 + 60 + 2 * i, 11);  // with gaps
    showNow();
    const platform::Frame& frame = m.scanout().frame();
    int wrong = 0;
    // Stops after five wrong pixels, as one misplaced part could otherwise report thousands.
    for (int y = 0; y < h && wrong < 5; ++y)
      for (int x = 0; x < w && wrong < 5; ++x) {
        // Whole-number division picks the frame pixel: at width 1000, x = 999 gives 999 * 640 /
        // 1000 = 639, the last column, so the index never leaves the frame.
        const uint32_t want = frame.rgb[size_t(y * 480 / h) * 640 + size_t(x * 640 / w)];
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
  // The program passed in would return 0, so status 2 can only come from failing to open the
  // window.
  int status = run({"--script", dir.write("s.txt", "wait 1\n")}, [](Machine&) { return 0; }, out,
                   err);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("--headless"), std::string::npos) << err.str();
}

// These run only inside the X server started by WindowUnderXvfb below.
class WindowX : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so an ordinary run of this binary does
    // not need an X server.
    if (!std::getenv("TARVO_UNDER_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(WindowX, ScalesCapturesTheMouseAndTogglesFullScreen) {
  Machine m = makeMachine();
  test::RecordingInput input(m);
  std::string error;
  auto front = WindowFrontEnd::open(m, {}, error, nullptr, nullptr, &input);
  ASSERT_TRUE(front) << error;
  EXPECT_EQ(front->scale(), 2);  // 1280 x 960 fits the 1280 x 1024 screen
  EXPECT_STREQ(SDL_GetWindowTitle(front->sdlWindow()), "Tarvo \u2014 click to capture the mouse");

  // The click that captures is used up by the host, both its press and its release.
  push({buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
  handOver(*front, m);
  ASSERT_TRUE(front->mouseCaptured());
  EXPECT_STREQ(SDL_GetWindowTitle(front->sdlWindow()), "Tarvo \u2014 Ctrl+F10 releases the mouse");
  EXPECT_TRUE(input.log.empty()) << "the capturing click reached the PC";

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.xrel = 5;
  motion.motion.yrel = -3;
  // The right button is pressed and never released, so the closing "buttons 0" in the log must
  // come from the release of the mouse by Ctrl+F10.
  push({buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), motion,
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_LCTRL),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_F10, KMOD_LCTRL)});
  handOver(*front, m);
  EXPECT_FALSE(front->mouseCaptured());
  EXPECT_STREQ(SDL_GetWindowTitle(front->sdlWindow()), "Tarvo \u2014 click to capture the mouse");
  // Releasing the mouse lets the held button go; Ctrl+F10 itself stays with the host.
  EXPECT_EQ(input.log, (std::vector<std::string>{"buttons 2", "motion 5,-3", "buttons 0"}));

  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT)});
  handOver(*front, m);
  EXPECT_TRUE(front->fullscreen());
  EXPECT_TRUE(SDL_GetWindowFlags(front->sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The way back uses the keypad's Enter and the right Alt, so both variants of the shortcut are
  // covered.
  push({keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT)});
  handOver(*front, m);
  EXPECT_FALSE(front->fullscreen());
  EXPECT_EQ(input.log.size(), 3u) << "Alt+Enter reached the PC";
}

TEST_F(WindowX, RunsAScriptInRealTimeAndEndsWhenTheWindowCloses) {
  test::TempDir dir;
  const std::string script = dir.write("s.txt", "wait 30\nscreenshot " + dir.path("mid.png") + "\n");
  bool realClock = false;
  std::ostringstream out, err;
  int status = run({"--script", script, "--screenshot", dir.path("end.png"), "--scale=1"},
                   [&](Machine& m) {
                     // This stands in for the PC program. Polling for 300,000 microseconds gives
                     // the script time to play its lines before the window is closed.
                     realClock = !m.clock().isVirtual();
                     while (m.now() < 300'000) m.idlePoll();
                     SDL_Event quit{};
                     quit.type = SDL_QUIT;
                     SDL_PushEvent(&quit);
                     // The loop has no exit of its own; only the exception raised for the closed
                     // window leaves it, and run turns that into status 1.
                     for (;;) m.idlePoll();
                     return 0;
                   },
                   out, err);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(realClock);
  EXPECT_TRUE(test::readPng(dir.path("mid.png")).ok) << "the script's screenshot line was not played";
  // The final screenshot is written even though the run was ended by closing the window.
  EXPECT_TRUE(test::readPng(dir.path("end.png")).ok);
}

// Tries the PATH folders in order and returns the first executable match, or an empty string. For
// "/a:/b" the ends found are 2 and 5, and start = 6 then stops the loop. The <= lets an empty last
// entry be tried too, which means the current folder.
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

TEST(WindowUnderXvfb, RunsInARealXServer) {
  const std::string xvfbRun = findInPath("xvfb-run");
  if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  // The link leads to this very test binary, which is started again inside the X server with only
  // the WindowX tests selected.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // -noreset: otherwise the server starts afresh when one test's window
  // closes, and the next test's connection can be refused meanwhile.
  auto r = test::runProgram({xvfbRun, "-a", "-s", "-screen 0 1280x1024x24 -noreset", self,
                             "--gtest_filter=WindowX.*"},
                            {"TARVO_UNDER_XVFB=1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The count must match the number of WindowX tests, so adding one means changing it here.
  // Skipped tests still give exit status 0, which is why the output is searched as well.
  EXPECT_NE(r.out.find("[  PASSED  ] 2 tests."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tarvo::host
